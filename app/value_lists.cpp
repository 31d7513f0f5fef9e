/*
 * Fills the named-value lists that map a choice's position to a translated display text and a
 * fixed stored text. build sets the stored forms once from design_text(), and sets rehook and
 * on_off whole, since neither is translated. It then calls rebuild_translated, which refills every
 * display form from text() and is called again after a language or variant change.
 * input_functions_for picks one of four prebuilt input-function lists by the instrument's
 * generation.
 */
#include "value_lists.h"

#include "texts.h"

namespace mixora {

void ValueLists::build(const QString& variant) {
    // rehook uses the same texts for both forms, and rebuild_translated never touches rehook or
    // on_off, so these stay fixed after build.
    rehook.display = rehook.stored = {QStringLiteral("NO"), QStringLiteral("SI")};
    on_off.display = {QStringLiteral("OFF"), QStringLiteral("ON")};
    on_off.stored = {QStringLiteral("Off"), QStringLiteral("On")};
    activity_type.stored = {design_text(T_DOS_AUTO), design_text(T_DOS_MAN),  design_text(T_SCA_TOT),
                            design_text(T_SCA_INT),  design_text(T_ATT_CONF), design_text(T_TIMER),
                            design_text(T_USCITA),   design_text(T_INGRESSO), design_text(T_DOS_SCA)};
    output_logic.stored = {design_text(T_N_APERTA), design_text(T_N_CHIUSA)};
    modo_dos.stored = {design_text(T_Normale), design_text(T_Conferma)};
    modo_corr.stored = {design_text(T_Fattore), design_text(T_Peso)};
    modo_timer.stored = {design_text(T_Secondi), design_text(T_Minuti)};
    rebuild_translated(variant);
}

void ValueLists::rebuild_translated(const QString& variant) {
    rebuild_input_functions();
    rebuild_activity_types(variant);
    output_logic.display = {text(T_N_APERTA), text(T_N_CHIUSA)};
    modo_dos.display = {text(T_Normale), text(T_Conferma)};
    modo_corr.display = {text(T_Fattore), text(T_Peso)};
    modo_timer.display = {text(T_Secondi), text(T_Minuti)};
}

void ValueLists::rebuild_activity_types(const QString& variant) {
    // For variant "15" six entries sit at positions 0 to 5, and three empty strings keep the list
    // at 9 slots like the stored list. Position 1 therefore displays T_ATT_CONF while stored
    // position 1 is T_DOS_MAN.
    if (variant == QLatin1String("15")) {
        activity_type.display = {text(T_DOS_AUTO), text(T_ATT_CONF), text(T_TIMER), text(T_USCITA),
                                 text(T_INGRESSO), text(T_DOS_SCA),  QString(),     QString(),
                                 QString()};
    } else {
        activity_type.display = {text(T_DOS_AUTO), text(T_DOS_MAN),  text(T_SCA_TOT),
                                 text(T_SCA_INT),  text(T_ATT_CONF), text(T_TIMER),
                                 text(T_USCITA),   text(T_INGRESSO), text(T_DOS_SCA)};
    }
}

void ValueLists::rebuild_input_functions() {
    const QStringList first10 = {text(T_Nessuno), text(T_Zero),  text(T_Tara),  text(T_CanTara),
                                 text(T_Stampa),  text(T_ResAll), text(T_Start), text(T_Pausa),
                                 text(T_Retart),  text(T_Stop)};
    // Each list's name gives its size: 10 + 1 + 1 = 12, 11 + 4 + 1 = 16, 11 + 4 + 2 = 17 and 10 +
    // 3 = 13. T_SelRic comes last in all of them, which input_functions_for relies on.
    const QStringList first11 = first10 + QStringList{text(T_SelNL)};
    const QStringList timers = {text(T_STAtt), text(T_STRic), text(T_CTAtt), text(T_CTRic)};
    input_functions_12 = first11 + QStringList{text(T_SelRic)};
    input_functions_16 = first11 + timers + QStringList{text(T_SelRic)};
    input_functions_17 = first11 + timers + QStringList{text(T_UltCiclo), text(T_SelRic)};
    input_functions_13 = first10 + QStringList{text(T_SelNL), text(T_AttConf), text(T_SelRic)};
}

QStringList ValueLists::input_functions_for(const Identification& ident, int input) const {
    QStringList list;
    switch (ident.generation().input_list) {
    case InputList::Functions12: list = input_functions_12; break;
    case InputList::Functions16: list = input_functions_16; break;
    case InputList::Functions17: list = input_functions_17; break;
    case InputList::Functions13: list = input_functions_13; break;
    // InputList::None leaves the list empty, and the empty check below keeps removeLast from
    // running on it.
    case InputList::None: break;
    }
    // Inputs 1 and 2 cannot select a recipe.
    if ((input == 1 || input == 2) && !list.isEmpty()) list.removeLast();
    return list;
}

} // namespace mixora
