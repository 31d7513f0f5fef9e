/*
 * Holds the fixed definitions of the 40 parameters and the working state of their controls.
 * parameter_def and ParameterControls::index clamp any number into 1 to 40, so an out-of-range
 * number reaches the first or last parameter instead of throwing. ParameterControls keeps one
 * ParamControl per parameter; each setter changes exactly one of them and reports it with
 * control_changed(n). Some setters skip the signal when nothing changed.
 */
#include "parameters.h"

namespace mixora {
namespace {

using CK = ControlKind;
using VK = ValueKind;
using CS = ChoiceSource;

// Entry n - 1 defines parameter n. Only the Text rows have a nonzero maximum length: 24 for
// headers and codes, 16 for code names.
const std::array<ParameterDef, kParameterCount> kDefs = {{
    {1, "Cont_Zero", "ed_Czero", "Controllo Zero", CK::Edit, VK::Weight, CS::None, 0},
    {2, "Sogl_Scar", "Ed_sogliaScarico", "Soglia Scarico", CK::Edit, VK::Weight, CS::None, 0},
    {3, "T_Prolunga", "ed_tscar", "T. agg. Scarico", CK::Edit, VK::Tenths, CS::None, 0},
    {4, "T_FScar", "ed_tfinescar", "T. Fine Scarico", CK::Edit, VK::Tenths, CS::None, 0},
    {5, "T_FCiclo", "ed_tfineciclo", "T. Fine Ciclo", CK::Edit, VK::Tenths, CS::None, 0},
    {6, "T_AttCiclo", "ed_tattfineciclo", "T. Att. Fine Ciclo", CK::Edit, VK::Tenths, CS::None, 0},
    {7, "Modo_Dos", "cb_mododos", "Modo Fine Dos", CK::Combo, VK::Choice, CS::ModoDos, 0},
    {8, "Modo_Corr", "cb_Modocorr", "Modo Correzione", CK::Combo, VK::Choice, CS::ModoCorr, 0},
    {9, "Liv_Min", "ed_livmin", "Livello Minimo", CK::Edit, VK::Weight, CS::None, 0},
    {10, "Liv_Max", "ed_livmax", "Livello Massimo", CK::Edit, VK::Weight, CS::None, 0},
    {11, "Out_Liv_Min", "ed_outlivmin", "Out Liv.Min.", CK::Edit, VK::Number, CS::None, 0},
    {12, "Out_Liv_Max", "ed_outlivmax", "Out Liv.Max.", CK::Edit, VK::Number, CS::None, 0},
    {13, "Out_Ciclo", "ed_outciclo", "Out Ciclo", CK::Edit, VK::Number, CS::None, 0},
    {14, "Out_FCiclo", "Ed_outfineciclo", "Out Fine Ciclo", CK::Edit, VK::Number, CS::None, 0},
    {15, "Out_Allarme", "ed_outallarme", "Out Allarme", CK::Edit, VK::Number, CS::None, 0},
    {16, "Modo_Timer", "cb_modotimer", "Modo Timer", CK::Combo, VK::Choice, CS::ModoTimer, 0},
    {17, "Timer_Stop", "Ed_TimerStopDos", "Timer Stop Dosaggio", CK::Edit, VK::Tenths, CS::None, 0},
    {18, "Tara_inizio_Dos", "cb_TaraInizioDos", "Tara Inizio Dos.", CK::Combo, VK::Choice, CS::OnOff, 0},
    {19, "Stampa_Dos", "cb_StampaDos", "Stampa Dos.", CK::Combo, VK::Choice, CS::OnOff, 0},
    {20, "Funzione_In1", "cb_In1", "Funzione In.1", CK::Combo, VK::Choice, CS::InputFunction, 0},
    {21, "Funzione_In2", "cb_In2", "Funzione In.2", CK::Combo, VK::Choice, CS::InputFunction, 0},
    {22, "Funzione_In3", "cb_In3", "Funzione In.3", CK::Combo, VK::Choice, CS::InputFunction, 0},
    {23, "Funzione_In4", "cb_In4", "Funzione In.4", CK::Combo, VK::Choice, CS::InputFunction, 0},
    {24, "Funzione_In5", "cb_In5", "Funzione In.5", CK::Combo, VK::Choice, CS::InputFunction, 0},
    {25, "Funzione_In6", "cb_In6", "Funzione In.6", CK::Combo, VK::Choice, CS::InputFunction, 0},
    {26, "Consenso_Dos", "CbConsensoDos", "Consenso Dos.", CK::Combo, VK::Choice, CS::OnOff, 0},
    {27, "Header_1", "ed_Header1", "Intestazione 1:", CK::Edit, VK::Text, CS::None, 24},
    {28, "Header_2", "ed_Header2", "Intestazione 2:", CK::Edit, VK::Text, CS::None, 24},
    {29, "Header_3", "ed_Header3", "Intestazione 3:", CK::Edit, VK::Text, CS::None, 24},
    {30, "CodName_1", "ed_CodeName1", "Codice 1:", CK::Edit, VK::Text, CS::None, 16},
    {31, "CodName_2", "ed_CodeName2", "Codice 2:", CK::Edit, VK::Text, CS::None, 16},
    {32, "CodName_3", "ed_CodeName3", "Codice 3:", CK::Edit, VK::Text, CS::None, 16},
    {33, "CodName_4", "ed_CodeName4", "Codice 4:", CK::Edit, VK::Text, CS::None, 16},
    {34, "CodName_5", "ed_CodeName5", "Codice 5:", CK::Edit, VK::Text, CS::None, 16},
    {35, "Code_1", "ed_Code1", "Codice 1:", CK::Edit, VK::Text, CS::None, 24},
    {36, "Code_2", "ed_Code2", "Codice 2:", CK::Edit, VK::Text, CS::None, 24},
    {37, "Code_3", "ed_Code3", "Codice 3:", CK::Edit, VK::Text, CS::None, 24},
    {38, "Code_4", "ed_Code4", "Codice 4:", CK::Edit, VK::Text, CS::None, 24},
    {39, "Code_5", "ed_Code5", "Codice 5:", CK::Edit, VK::Text, CS::None, 24},
    {40, "In_Consenso", "Ed_InConsenso", "Ingr. Consenso", CK::Edit, VK::Number, CS::None, 0},
}};

} // namespace

const ParameterDef& parameter_def(int n) {
    // For example, n = 0 gives parameter 1 and n = 41 gives parameter 40, so at() never throws
    // here.
    return kDefs.at(qBound(1, n, kParameterCount) - 1);
}

// Parameters 1 to 26 in order, then 40; parameters 27 to 39 belong to the other page and are not
// listed.
const std::array<int, 27>& parameter_page_order() {
    static const std::array<int, 27> order = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                                              15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 40};
    return order;
}

ParameterControls::ParameterControls(QObject* parent) : QObject(parent) {
    // Items are given here for 7, 8, 16 and the on/off parameters 18, 19 and 26, each starting
    // with no selection. The InputFunction parameters 20 to 25 get no items here.
    const QStringList off_on = {QStringLiteral("OFF"), QStringLiteral("ON")};
    set_items(7, {QStringLiteral("Normale"), QStringLiteral("Conferma")});
    set_items(8, {QStringLiteral("Fattore"), QStringLiteral("Peso")});
    set_items(16, {QStringLiteral("Secondi"), QStringLiteral("Minuti")});
    for (int n : {18, 19, 26}) set_items(n, off_on);
    // Only parameter 19 starts with a selection: its first item, OFF.
    set_item_index(19, 0);
    // Hidden until an instrument of the generation that has them is identified.
    for (int n : {17, 26, 40}) set_visible(n, false);
}

void ParameterControls::set_text(int n, const QString& text) {
    // For a combo, a text found in the list selects that item: with items OFF and ON, "ON" gives
    // index 1, but "On" gives -1 because the match is case-sensitive. An edit always keeps -1. Any
    // unlisted value is dropped.
    ParamControl& c = controls_[index(n)];
    const int i = c.items.indexOf(text);
    if (c.text == text && c.item_index == i) return;
    c.text = text;
    c.unlisted_value = -1;
    c.item_index = parameter_def(n).control_kind == ControlKind::Combo ? i : -1;
    emit control_changed(n);
}

void ParameterControls::set_items(int n, const QStringList& items) {
    // Always signals and forgets the selection, the typed text and any unlisted value, even when
    // the list is the same.
    ParamControl& c = controls_[index(n)];
    c.items = items;
    c.item_index = -1;
    c.unlisted_value = -1;
    c.text.clear();
    emit control_changed(n);
}

void ParameterControls::replace_items(int n, const QStringList& items) {
    ParamControl& c = controls_[index(n)];
    // An index past the end of the new list is dropped while its text stays; for example, item 3
    // with a two-item list. An index in range takes the new text at that position. A typed text
    // (index -1) and an unlisted value are left untouched.
    if (c.items == items) return;
    c.items = items;
    if (c.item_index >= items.size()) {
        c.item_index = -1; // the entry is gone: the text stays, as a typed one
    } else if (c.item_index >= 0) {
        c.text = items[c.item_index];
    }
    emit control_changed(n);
}

void ParameterControls::set_item_index(int n, int i) {
    ParamControl& c = controls_[index(n)];
    // An out-of-range index becomes -1, which clears the text as well. The unlisted value is
    // dropped in every case.
    if (i < -1 || i >= c.items.size()) i = -1;
    c.item_index = i;
    c.unlisted_value = -1;
    c.text = i >= 0 ? c.items[i] : QString();
    emit control_changed(n);
}

void ParameterControls::set_unlisted_value(int n, int value) {
    ParamControl& c = controls_[index(n)];
    // The value stays until set_text, set_items or set_item_index reset it to -1; replace_items
    // keeps it.
    c.item_index = -1;
    c.text.clear();
    c.unlisted_value = value;
    emit control_changed(n);
}

void ParameterControls::set_mark(int n, int mark) {
    ParamControl& c = controls_[index(n)];
    if (c.mark == mark) return;
    c.mark = mark;
    emit control_changed(n);
}

void ParameterControls::set_visible(int n, bool visible) {
    ParamControl& c = controls_[index(n)];
    if (c.visible == visible) return;
    c.visible = visible;
    emit control_changed(n);
}

} // namespace mixora
