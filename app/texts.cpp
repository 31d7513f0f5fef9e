/*
 * Holds the design text of each numbered resource in one table built on first use, and answers
 * lookups through Qt's translation system. text(id) takes the design text and passes it to
 * translated(), which asks the installed translators under one fixed context, with the number as
 * the disambiguation. When no application object exists, or no translator has an entry, the design
 * text comes back. text_ids() lists the numbers in ascending order, and design_text() gives the
 * untranslated form.
 */
#include "texts.h"

#include <QCoreApplication>
#include <QHash>
#include <algorithm>

namespace mixora {
namespace {

// Function-local static: the table is built the first time any lookup runs and is then shared by
// every later call, and C++ makes that first construction thread-safe. It also holds numbers that
// TextId gives no name, such as 66044 to 66055 and 67170 onwards; these are reached by passing the
// number itself to text(int). Numbers with no entry, such as those between 65087 and 65091, have
// no design text.
const QHash<int, QString>& design_table() {
    // Some entries are templates with %1, %2... markers in the QString::arg style. Entry 66024
    // uses %1 twice; arg replaces every occurrence of the lowest marker, so both get the same
    // value. The design text "Stop" appears under both 65076 and 66040. Because the number travels
    // as the disambiguation, a language file can still give them different translations. Line
    // breaks and the HTML in 67357 are part of the text and must survive translation.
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
        {66000, QStringLiteral("Activity Read Error")},
        {66001, QStringLiteral("error writing activity n")},
        {66002, QStringLiteral("Reset Activity Number Write Error")},
        {66003, QStringLiteral("Activity Number Write Error")},
        {66004, QStringLiteral("Reset Recipe Number Write Errore")},
        {66005, QStringLiteral("Recipe Write Errore")},
        {66006, QStringLiteral("Recipe Number Write Errore")},
        {66007, QStringLiteral("Header Read Error")},
        {66008, QStringLiteral("Code Read Error")},
        {66009, QStringLiteral("Code Name Read Error")},
        {66010, QStringLiteral("Header Write Error")},
        {66011, QStringLiteral("Code Write Error")},
        {66012, QStringLiteral("Code Name Write Error")},
        {66020, QStringLiteral("Nulla è stato inviato allo strumento.\n%1 %2, %3: %4")},
        {66021, QStringLiteral("'%1' è fuori dai limiti ammessi (da %2 a %3)")},
        {66022, QStringLiteral("Lo strumento ha %1 attività: sono state lette solo le prime %2.")},
        {66023, QStringLiteral("Lo strumento ha %1 ricette: sono state lette solo le prime %2.")},
        {66024, QStringLiteral("Ricette con più di %1 passi: sono stati letti solo i primi %1 passi (ricette %2).")},
        {66025, QStringLiteral("L'attività %1 dello strumento non ha descrizione e non è stata letta.")},
        {66026, QStringLiteral("La ricetta %1 dello strumento non ha nome e non è stata letta.")},
        {66027, QStringLiteral("Lo strumento non ha l'attività %1: nulla è cambiato.")},
        {66028, QStringLiteral("Lo strumento non ha la ricetta %1: nulla è cambiato.")},
        {66029, QStringLiteral("Errore nella lettura dei parametri dallo strumento.")},
        {66030, QStringLiteral("Errore nella scrittura dei parametri sullo strumento: i valori sulla pagina restano quelli da inviare.")},
        {66031, QStringLiteral("È in corso un trasferimento con lo strumento: attendere la fine.")},
        {66033, QStringLiteral("il campo è vuoto")},
        {66034, QStringLiteral("Ricetta")},
        {66035, QStringLiteral("Parametro")},
        {66036, QStringLiteral("Errore Scrittura!")},
        {66037, QStringLiteral("Nome")},
        {66038, QStringLiteral("passo")},
        {66039, QStringLiteral("Trasferimento interrotto: %1 di %2 completati.")},
        {66040, QStringLiteral("Stop")},
        {66041, QStringLiteral("Ci sono modifiche non salvate nel database (%1).\nSalvarle prima di uscire?")},
        {66042, QStringLiteral("Applicazione: chiusa senza salvare le modifiche (%1)")},
        {66043, QStringLiteral("Impossibile salvare la traccia in %1: %2")},
        {66044, QStringLiteral("Porta: %1")},
        {66045, QStringLiteral("non connesso")},
        {66046, QStringLiteral("collegato")},
        {66047, QStringLiteral("ripetizione %1/%2")},
        {66048, QStringLiteral("collegamento perso")},
        {66049, QStringLiteral("Dati: %1")},
        {66050, QStringLiteral("Lettura")},
        {66051, QStringLiteral("Scrittura")},
        {66052, QStringLiteral("riuscita")},
        {66053, QStringLiteral("non riuscita")},
        {66054, QStringLiteral("interrotta")},
        {66055, QStringLiteral("%1 %2: %3 (%4 s)")},
        {66200, QStringLiteral("Chiudere prima la finestra di modifica aperta")},
        {66202, QStringLiteral("Salvare le modifiche?")},
        {66203, QStringLiteral("Valore fuori dai limiti")},
        {66204, QStringLiteral("Scelta non valida")},
        {66205, QStringLiteral("Troppi decimali")},
        {66206, QStringLiteral("(ammessi da %1 a %2)")},
        {66207, QStringLiteral("(al massimo %1 decimali)")},
        {66208, QStringLiteral("Al massimo %1 caratteri")},
        {66209, QStringLiteral("Il carattere %1 non può far parte di un numero: cifre, il segno '-' dove ammesso e un "
                               "separatore decimale ('.' o ',')")},
        {66210, QStringLiteral("Ci sono modifiche non salvate nel database (%1) che \"%2\" sostituirebbe.\n"
                               "Salvarle prima?")},
        {66211, QStringLiteral("Peso, %1 decimali")},
        {66212, QStringLiteral("Peso, con i decimali dello strumento collegato")},
        {66213, QStringLiteral("Secondi, un decimale")},
        {66214, QStringLiteral("Un decimale")},
        {66215, QStringLiteral("Numero intero")},
        {66400, QStringLiteral("%1 (non caricata)")},
        {66401, QStringLiteral("Database non salvato: il file è di sola lettura.\nRendere il file scrivibile o "
                               "salvare con un altro nome (File > Salva con nome).")},
        {66402, QStringLiteral("Database non salvato: il disco è pieno.\nLiberare spazio sul disco o salvare "
                               "con un altro nome su un altro disco.")},
        {66403, QStringLiteral("Database non salvato: il file è danneggiato.\nSalvare i dati con un altro nome "
                               "(File > Salva con nome).")},
        {66404, QStringLiteral("Database non salvato: il file è in uso da un altro programma.\nChiudere l'altro "
                               "programma e ripetere \"Salva DB\".")},
        {66405, QStringLiteral("Database non salvato: %1.\nLe modifiche restano da salvare.")},
        {66406, QStringLiteral("%1 non è un file di dati di Mixora (file danneggiato, troncato o di altro tipo) "
                               "e non è stato aperto.")},
        {66407, QStringLiteral("La porta %1 è già in uso da un altro programma.")},
        {66408, QStringLiteral("La porta %1 è già in uso da %2 (processo %3).")},
        {66409, QStringLiteral("Il carattere %1 non può essere usato in questo testo.")},
        {66410, QStringLiteral("Alcune righe non sono state salvate (vedere logfile.txt); restano da salvare.")},
        {66600, QStringLiteral("Impossibile salvare le impostazioni in %1: %2")},
        {66601, QStringLiteral("Registro eventi: impossibile copiare %1 in logfile.bak; il registro resta com'è, senza rotazione")},
        {66602, QStringLiteral("Registro eventi: impossibile aprire %1: %2")},
        {66603, QStringLiteral("Registro eventi: impossibile scrivere %1: %2")},
        {66604, QStringLiteral("Errore imprevisto")},
        {66605, QStringLiteral("'%1' is not a valid floating point value")},
        {66606, QStringLiteral("''%1'' is not a valid integer value")},
        {66607, QStringLiteral("INFO")},
        {66608, QStringLiteral("Database (*.db)")},
        {66900, QStringLiteral("'%1' non è il percorso completo di un dispositivo (per esempio /dev/ttyUSB0).")},
        {66901, QStringLiteral("%1 non esiste.")},
        {66902, QStringLiteral("%1 non è una porta seriale.")},
        {66903, QStringLiteral("'%1' non è un indirizzo di rete valido (tcp://HOST:PORTA o mbtcp://HOST:PORTA/UNITÀ).")},
        {67170, QStringLiteral("Nulla è stato inviato allo strumento:")},
        {67171, QStringLiteral("il testo non entra (al massimo %1 caratteri)")},
        {67172, QStringLiteral("%1 ricette, lo strumento ne tiene %2")},
        {67173, QStringLiteral("nessuna voce scelta")},
        {67174, QStringLiteral("l'attività %1 non esiste (da 0 a %2)")},
        {67175, QStringLiteral("'%1' ha %2 decimali, lo strumento ne ha %3")},
        {67176, QStringLiteral("... e altri %1")},
        {67177, QStringLiteral("Il data set non contiene %1: lo strumento ne sarà svuotato. Continuare?")},
        {67178, QStringLiteral("%1 1–%2 di %3 scritti")},
        {67179, QStringLiteral("%1: nessuno di %2 scritto")},
        {67180, QStringLiteral("Una risposta giunta in ritardo ha reso incerta la lettura: %1 %2 riletto.")},
        {67181, QStringLiteral("Risposte in ritardo: la lettura di %1 %2 non è certa.")},
        {67300, QStringLiteral("La storia delle modifiche di %1 non viene aggiornata: %2")},
        {67301, QStringLiteral("Catena integra: %1 voci")},
        {67302, QStringLiteral("La voce %1 non corrisponde: la storia è stata modificata")},
        {67303, QStringLiteral("Nessuna storia in questo file")},
        {67304, QStringLiteral("Storia non esportata in %1: %2")},
        {67305, QStringLiteral("CSV (*.csv)")},
        {67306, QStringLiteral("(tutti)")},
        {67307, QStringLiteral("%1 di %2 voci")},
        {67350, QStringLiteral("Completati %1 di %2.")},
        {67351, QStringLiteral("La pagina è rimasta com'era: nessun elemento è stato letto.")},
        {67352, QStringLiteral("La pagina ora mostra solo le %1 attività lette dallo strumento; il database "
                               "non è cambiato (\"Leggi DB\" lo ricarica).")},
        {67353, QStringLiteral("La pagina ora mostra solo le %1 ricette lette dallo strumento, ciascuna "
                               "intera; il database non è cambiato (\"Leggi DB\" lo ricarica).")},
        {67354, QStringLiteral(
                    "Lo strumento ora tiene %1 attività: le prime del database, scritte prima dell'errore.")},
        {67355, QStringLiteral(
                    "Lo strumento ora tiene %1 ricette: le prime del database, scritte prima dell'errore.")},
        {67356, QStringLiteral("%1 elementi")},
        {67357,
         QStringLiteral("<b>Colori delle celle</b><br><span "
                        "style=\"background-color:#FFFFC4;color:#0000FF\">&nbsp;giallo&nbsp;</span> diverso "
                        "dal database dopo una lettura dallo strumento o un cambio dell'elenco<br><span "
                        "style=\"background-color:#FFE0C1;color:#0000FF\">&nbsp;pesca&nbsp;</span> "
                        "modificato in una finestra di modifica o sulla pagina, non ancora "
                        "salvato<br><b>*</b> accanto al database: modifiche non salvate")},
        {67358, QStringLiteral("%1: database salvato")},
        {67359, QStringLiteral("%1: nulla da salvare")},
        {67360, QStringLiteral("%1: %2 ricaricati dal database")},
        {67361, QStringLiteral("Nessuno strumento risponde sulla porta %1.\nControllare il cavo e che lo "
                               "strumento sia acceso; il programma riprova da solo ogni 3 secondi.")},
        {67362, QStringLiteral("nessuna risposta")},
        {67390, QStringLiteral("%1 valori senza nome, tenuti come lo strumento li ha: %2")},
        {66800, QStringLiteral("Versione %1\nQt %2 - SQLite %3")},
    };
    // A reference to the static is returned, so no call copies the table, and it stays valid for
    // the rest of the program.
    return table;
}

} // namespace

// QHash::value gives a default-constructed, empty QString for a missing key, so an unknown id
// yields an empty text rather than an error.
QString design_text(int id) { return design_table().value(id); }

// The key is the number in decimal, for example "65029" for T_Attenzione. The same string is the
// disambiguation a language file must answer under. For an unknown id the design text passed on is
// empty.
QString text(int id) { return translated(QString::number(id), design_text(id)); }

QList<int> text_ids() {
    // QHash keeps no defined order, so keys() may list the numbers in any order. They are sorted
    // before being returned.
    QList<int> ids = design_table().keys();
    // After sorting, the list runs from 65024 up to 67390, whatever order the entries have in the
    // table literal.
    std::sort(ids.begin(), ids.end());
    return ids;
}

QString translated(const QString& key, const QString& design) {
    // Without a QCoreApplication there are no installed translators to ask, so the design text is
    // returned as it is. This lets texts be fetched before the application object is built or
    // after it is gone.
    if (!QCoreApplication::instance()) return design;
    // QCoreApplication::translate takes its source text and disambiguation as const char* and
    // reads them as UTF-8. Accented design texts such as "Attività" are therefore converted to
    // UTF-8 rather than to the local 8-bit code page.
    const QByteArray source = design.toUtf8();
    const QByteArray disambiguation = key.toUtf8();
    // Every call asks the translators afresh, with no cache here, so a translator installed or
    // removed later takes effect on the next call. When no installed translator has an entry,
    // translate returns the source text, which is how the design text comes back.
    return QCoreApplication::translate(kTextContext, source.constData(), disambiguation.constData());
}

} // namespace mixora
