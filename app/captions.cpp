/*
 * Builds, once, a table that maps each "Window.control" key to its Italian design text and keeps
 * the keys in the order they were added. build_entries lists literal pairs and generates the
 * grid-column keys and the keys whose text is a parameter's caption from parameter_def. table()
 * turns that list into an ordered key list and a hash. design_caption and caption_keys read that
 * table, and caption hands the key and its design text to translated(). A key added twice would
 * appear twice in caption_keys, while the hash keeps the later text.
 */
#include "captions.h"

#include "parameters.h"
#include "texts.h"

#include <QHash>
#include <utility>
#include <vector>

namespace mixora {
namespace {

using Entry = std::pair<QString, QString>;

// The order of the entries built here becomes the order that caption_keys() returns.
std::vector<Entry> build_entries() {
    std::vector<Entry> e = {
        {"Form1.Language1", "&Languages"},
        {"Form1.File1", "&File"},
        {"Form1.NEW1", "&New"},
        {"Form1.OPEN1", "&Open"},
        {"Form1.SAVEAS1", "Save &As"},
        {"Form1.Porta1", "&Porta"},
        {"Form1.Percorso1", "P&ercorso..."},
        {"Form1.Exit1", "E&xit"},
        {"Form1.About1", "A&bout.."},
        {"Form1.Page1", "ATTIVITA"},
        {"Form1.Page2", "RICETTE"},
        {"Form1.Page3", "PARAMETRI"},
        {"Form1.Page4", "CODICI"},
        {"Form1.btRead", "Leggi"},
        {"Form1.BtWrite", "Scrivi"},
        {"Form1.bt_dbread", "Leggi DB"},
        {"Form1.bt_Alldbsave", "Salva DB"},
        {"Form1.Modifica", "Modifica..."},
        {"Form1.CaricaDB", "Carica da DB"},
        {"Form1.SalvaDB", "Salva su DB"},
        {"Form1.Leggi", "Leggi"},
        {"Form1.Scrivi", "Scrivi"},
        {"Form1.Inserisci", "Inserisci"},
        {"Form1.Cancella", "Cancella"},
        {"Form1.SpostaSu", "Sposta Su"},
        {"Form1.SpostaGiu", "Sposta Giu"},
    };
    // The eighteen column titles match the loop bound below, and the keys are zero-based:
    // "Form1.SG1.3" is "Lento" and "Form1.SG1.17" is "Out Lento 2".
    const char* const sg1[] = {"Numero",     "Descrizione", "Attività",    "Lento",     "Volo",      "Tolleranza",
                               "Tempo",      "Timeout",     "Out Veloce",  "Out Lento", "Log. Veloce", "Log.Lento",
                               "Ingresso",   "Spill.on",    "Spill.off",   "Corr.volo", "Riaggancio", "Out Lento 2"};
    for (int c = 0; c < 18; ++c) e.emplace_back(QStringLiteral("Form1.SG1.%1").arg(c), QString::fromUtf8(sg1[c]));
    // The second grid has three titles, keyed Form1.SG2.0 to Form1.SG2.2; the loop bound must
    // change with the array.
    const char* const sg2[] = {"Numero", "Attività", "Setpoint"};
    for (int c = 0; c < 3; ++c) e.emplace_back(QStringLiteral("Form1.SG2.%1").arg(c), QString::fromUtf8(sg2[c]));
    e.emplace_back("Form1.List_Formula.Header", "Formula");
    e.emplace_back("Form1.List_Formula.Footer", "Nuova");
    // The cells of "PARAMETRI" carry the captions of their parameters.
    int cell = 0;
    // The panel number is the position in parameter_page_order(), counted from 1 by the
    // pre-increment, and not the parameter number n. The first parameter of that order becomes
    // Form1.Panel1 whatever its n.
    for (int n : parameter_page_order())
        e.emplace_back(QStringLiteral("Form1.Panel%1").arg(++cell), QString::fromUtf8(parameter_def(n).caption));
    e.emplace_back("Form1.lb_Intestazioni", "Intestazioni");
    // Headers 1 to 3 take the captions of parameters 27 to 29, so lb_Header1 is parameter_def(27).
    for (int k = 1; k <= 3; ++k)
        e.emplace_back(QStringLiteral("Form1.lb_Header%1").arg(k), QString::fromUtf8(parameter_def(26 + k).caption));
    e.emplace_back("Form1.lb_Codici", "Codici");
    e.emplace_back("Form1.lb_Nome", "Nome");
    e.emplace_back("Form1.lb_Descrizione", "Descrizione");
    // Codes 1 to 5 take the captions of parameters 30 to 34.
    for (int k = 1; k <= 5; ++k)
        e.emplace_back(QStringLiteral("Form1.lb_Code%1").arg(k), QString::fromUtf8(parameter_def(29 + k).caption));

    const std::vector<Entry> rest = {
        {"Fbox.btSI", "YES"},
        {"Fbox.BtNO", "NO"},
        {"Fbox.btOK", "OK"},
        {"FAbout", "About.."},
        {"Form1.SalvaDB1", "&Salva DB"},
        {"Form1.Esci1", "Es&ci"},
        {"Form1.Servizio1", "S&trumento"},
        {"Form1.LeggiPagina1", "&Leggi la pagina dallo strumento"},
        {"Form1.ScriviPagina1", "S&crivi la pagina sullo strumento"},
        {"Form1.Traccia1", "&Traccia dei frame..."},
        {"FTrace", "Traccia dei frame sulla linea"},
        {"FTrace.bt_pausa", "Pausa"},
        {"FTrace.bt_cancella", "Cancella"},
        {"FTrace.bt_salva", "Salva..."},
        {"Form1.Storia1", "Sto&ria delle modifiche..."},
        {"Form1.Storia", "Storia..."},
        {"FHistory", "Storia delle modifiche"},
        {"FHistory.lb_voce", "Voce:"},
        {"FHistory.lb_campo", "Campo:"},
        {"FHistory.lb_utente", "Utente:"},
        {"FHistory.cb_dal", "Dal:"},
        {"FHistory.cb_al", "Al:"},
        {"FHistory.bt_esporta", "Esporta CSV..."},
        {"FHistory.bt_aggiorna", "Aggiorna"},
        {"FHistory.col_n", "N."},
        {"FHistory.col_ora", "Ora"},
        {"FHistory.col_utente", "Utente"},
        {"FHistory.col_programma", "Programma"},
        {"FHistory.col_origine", "Origine"},
        {"FHistory.col_voce", "Voce"},
        {"FHistory.col_campo", "Campo"},
        {"FHistory.col_prima", "Prima"},
        {"FHistory.col_dopo", "Dopo"},
        {"FHistory.col_strumento", "Strumento ed esito"},
        {"FAbout.BitBtn1", "&Chiudi"},
        {"FActivity", "Attività"},
        {"FActivity.lb_titolo", "Attività N.:"},
        {"FActivity.lb_Descrizione", "Descrizione:"},
        {"FActivity.lb_Tipo", "Tipo Attività:"},
        {"FActivity.lb_lento", "Lento:"},
        {"FActivity.lb_volo", "Volo:"},
        {"FActivity.lb_tolleranza", "Tolleranza:"},
        {"FActivity.lb_Tempoattesa", "Tempo Attesa:"},
        {"FActivity.lb_timeout", "Timeout Prodotto:"},
        {"FActivity.lb_outveloce", "Uscita Veloce:"},
        {"FActivity.lb_outlento", "Uscita Lenta:"},
        {"FActivity.lb_ingresso", "ingresso:"},
        {"FActivity.lb_Spillon", "Spillamento On:"},
        {"FActivity.lb_Spilloff", "Spillamento Off:"},
        {"FActivity.lb_correzione_volo", "Correzione volo:"},
        {"FActivity.lb_riaggancio", "Riaggancio:"},
        {"FActivity.lb_outlento2", "Uscita Lenta 2:"},
        {"FActivity.bt_salva", "SALVA"},
        {"FActivity.bt_esc", "ESCI"},
        {"FPortPath", "Porta"},
        {"FPortPath.lb_percorso", "Percorso del dispositivo o indirizzo (tcp://, mbtcp://):"},
        {"FRecipe", "Ricette"},
        {"FRecipe.lb_ricetta", "Ricetta N.:"},
        {"FRecipe.lb_Descrizione", "Descrizione:"},
        {"FRecipe.bt_salva", "SALVA"},
        {"FRecipe.bt_esc", "ESCI"},
    };
    // These are appended after the generated entries, so their keys come last in caption_keys().
    e.insert(e.end(), rest.begin(), rest.end());
    return e;
}

// The list keeps the order for caption_keys(), and the hash gives design_caption its lookup.
struct Table {
    QStringList keys;
    QHash<QString, QString> design;
};

const Table& table() {
    // A function-local static is built on the first call only, and C++ makes that first
    // initialisation thread-safe. The build calls parameter_page_order and parameter_def at that
    // moment.
    static const Table t = [] {
        Table t;
        for (const Entry& e : build_entries()) {
            t.keys << e.first;
            t.design.insert(e.first, e.second);
        }
        return t;
    }();
    return t;
}

} // namespace

// An unknown key gives an empty string, the default value of QHash::value.
QString design_caption(const QString& key) { return table().design.value(key); }

// The design text is looked up first and passed, together with the key, to translated().
QString caption(const QString& key) { return translated(key, design_caption(key)); }

// This is a reference to the static list and stays valid for the rest of the program.
const QStringList& caption_keys() { return table().keys; }

} // namespace mixora
