#include "texts.h"

namespace mixora {
namespace {

const QHash<int, QString>& design_table() {
    static const QHash<int, QString> table = {
        {65024, QStringLiteral("recipes")},
        {65025, QStringLiteral("Parameters")},
        {65026, QStringLiteral("SI")},
        {65027, QStringLiteral("NO")},
        {65028, QStringLiteral("Database non caricato!")},
        {65029, QStringLiteral("Attenzione!")},
        {65030, QStringLiteral("Errore!!")},
        {65031, QStringLiteral("Informazione")},
        {65040, QStringLiteral("Impossibile aggiungere altre ricette")},
        {65041, QStringLiteral("Nuova Ricetta")},
        {65042, QStringLiteral("Errore Lettura!")},
        {65043, QStringLiteral("Compilare tutti i campi")},
        {65044, QStringLiteral("Errore ricezione Formula")},
        {65045, QStringLiteral("Errore ricezione Passo")},
        {65046, QStringLiteral("Errore Scrittura Passo")},
        {65047, QStringLiteral("Errore di comunicazione")},
        {65048, QStringLiteral("La ricetta non può essere vuota")},
        {65049, QStringLiteral("Attività")},
        {65050, QStringLiteral("SetPoint")},
        {65051, QStringLiteral("Sei sicuro di voler salvare il file:")},
        {65052, QStringLiteral("File esistente, sovrascriverlo?")},
        {65053, QStringLiteral("hai modificato ")},
        {65054, QStringLiteral("salvare il Database?")},
        {65055, QStringLiteral("activities")},
        {65056, QStringLiteral("SCA.INT")},
        {65057, QStringLiteral("ATT.CONF")},
        {65058, QStringLiteral("TIMER")},
        {65059, QStringLiteral("USCITA")},
        {65060, QStringLiteral("INGRESSO")},
        {65061, QStringLiteral("DOS.SCA.")},
        {65062, QStringLiteral("N.APERTA")},
        {65063, QStringLiteral("N.CHIUSA")},
        {65064, QStringLiteral("non disponibile")},
        {65065, QStringLiteral("Vuoi connetterti allo strumento?")},
        {65066, QStringLiteral("Vuoi salvare le Attivita sullo strumento?")},
        {65067, QStringLiteral("Vuoi salvare le Ricette sullo strumento?")},
        {65068, QStringLiteral("Vuoi salvare i parametri sullo strumento?")},
        {65069, QStringLiteral("ATTENZIONE")},
        {65070, QStringLiteral("Attivita in uso nella ricetta")},
        {65071, QStringLiteral("Impossibile aggiungere altre attività")},
        {65072, QStringLiteral("Res.All.")},
        {65073, QStringLiteral("Start")},
        {65074, QStringLiteral("Pausa")},
        {65075, QStringLiteral("Retart")},
        {65076, QStringLiteral("Stop")},
        {65077, QStringLiteral("Sel.N/L")},
        {65078, QStringLiteral("Sel. Ric")},
        {65079, QStringLiteral("S.T.Att")},
        {65080, QStringLiteral("S.T.Ric")},
        {65081, QStringLiteral("C.T.Att")},
        {65082, QStringLiteral("C.T.Ric")},
        {65083, QStringLiteral("Att.Conf.")},
        {65084, QStringLiteral("Ult.Ciclo")},
        {65085, QStringLiteral("DOS.AUTO")},
        {65086, QStringLiteral("DOS.MAN")},
        {65087, QStringLiteral("SCA.TOT")},
        {65091, QStringLiteral("Normale")},
        {65092, QStringLiteral("Conferma")},
        {65093, QStringLiteral("Fattore")},
        {65094, QStringLiteral("Peso")},
        {65095, QStringLiteral("Secondi")},
        {65096, QStringLiteral("Minuti")},
        {65097, QStringLiteral("Si")},
        {65098, QStringLiteral("No")},
        {65099, QStringLiteral("Nessuno")},
        {65100, QStringLiteral("Zero")},
        {65101, QStringLiteral("Tara")},
        {65102, QStringLiteral("Can. Tara")},
        {65103, QStringLiteral("Stampa")},
        {66200, QStringLiteral("Chiudere prima la finestra di modifica aperta")},
        {66201, QStringLiteral("Trasferimento con lo strumento in corso: attendere la fine")},
        {66202, QStringLiteral("Salvare le modifiche?")},
        {66203, QStringLiteral("Valore fuori dai limiti")},
        {66204, QStringLiteral("Scelta non valida")},
        {66205, QStringLiteral("Troppi decimali")},
    };
    return table;
}

QHash<int, QString>& translated() {
    static QHash<int, QString> table;
    return table;
}

} // namespace

QString design_text(int id) { return design_table().value(id); }

QString text(int id) {
    const auto it = translated().constFind(id);
    return it != translated().constEnd() ? *it : design_text(id);
}

void set_translated_texts(const QHash<int, QString>& texts) { translated() = texts; }

} // namespace mixora
