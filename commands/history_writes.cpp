/*
 * Records writes to the instrument in the data set's change history and reports history damage
 * found along the way. note_instrument_write builds a result text from the transfer's state and
 * passes it to record_instrument_write, which appends one write entry. A failed append is stored
 * in db.history, and tell_history_problem then logs and shows it.
 */
#include "history_writes.h"

#include "database.h"
#include "event_log.h"
#include "front.h"
#include "history.h"
#include "identification.h"
#include "instrument_link.h"
#include "texts.h"
#include "transfers.h"
#include "workspace.h"

#include <QDir>
#include <QFileInfo>

namespace mixora {

QString instrument_description(const QString& port, const Identification& ident) {
    // An empty code means no identification was read, so only the port is named.
    if (ident.code.isEmpty()) return QStringLiteral("port %1, not identified").arg(port);
    const Generation g = ident.generation();
    return QStringLiteral(
               "port %1, variant %2, release %3, generation: activity block %4, parameter block %5, %6")
        .arg(port, ident.variant, ident.title_suffix().section(QStringLiteral("Rel."), 1))
        .arg(g.activity_write_registers)
        .arg(g.parameter_registers)
        .arg(g.codes_shown ? QStringLiteral("headers and codes") : QStringLiteral("no headers or codes"));
}

bool record_instrument_write(Database& db, const QString& filename, const QString& instrument,
                             const QString& what, const QString& result) {
    // A write never changes its source file: its entry goes only into a file that already keeps
    // a history (one saved by this program), so an older layout or another program's file stays
    // exactly as it was.
    if (!QFileInfo::exists(filename) || !keeps_history(filename)) return true;
    HistoryEntry e = history_stamp(QString::fromLatin1(kSourceInstrumentWrite));
    e.kind = QString::fromLatin1(kKindWrite);
    e.item = what;
    e.instrument = instrument;
    e.result = result;
    QVector<HistoryEntry> entries{e};
    QString problem;
    if (append_history(filename, entries, &problem)) return true;
    // The problem is stored instead of shown, so the caller tells it once through
    // tell_history_problem.
    db.history.problem = problem;
    db.history.problem_file = filename;
    return false;
}

void note_instrument_write(Transfers& t, const QString& what, bool ok) {
    if (!folder_exists(t.ws.filename)) return;
    QString result = QStringLiteral("ok");
    // A failed page write reads like "stopped after 7 of 20", followed by the failure's message
    // when there is one.
    if (!ok || t.failure()) {
        result = t.cancel_requested() ? QStringLiteral("stopped") : QStringLiteral("failed");
        const bool page = what == QLatin1String("activities") || what == QLatin1String("recipes");
        if (page && t.items_total() > 0)
            result += QStringLiteral(" after %1 of %2").arg(t.items_done()).arg(t.items_total());
        if (t.failure()) result += QStringLiteral(": ") + t.failure()->message;
    }
    record_instrument_write(t.db, t.ws.filename, instrument_description(t.link.checked_port(), t.ws.ident),
                            what, result);
    tell_history_problem(t.db, t.front);
}

void tell_history_problem(Database& db, Front& front) {
    const QString problem = take_history_problem(db.history);
    // Nothing is logged or shown when no problem was stored.
    if (problem.isEmpty()) return;
    const QString file = QDir::toNativeSeparators(db.history.problem_file);
    log_database(QStringLiteral("Database: History not kept in %1 - %2").arg(file, problem));
    front.message(text(T_StoriaDanneggiata).arg(file, problem));
}

} // namespace mixora
