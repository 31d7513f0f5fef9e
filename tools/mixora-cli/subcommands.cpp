#include "subcommands.h"

#include "data_set_diff.h"
#include "data_set_file.h"
#include "event_log.h"
#include "exchange_format.h"
#include "file_commands.h"
#include "instrument_session.h"
#include "ports.h"
#include "terminal_front.h"

#include <QDir>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>
#include <unistd.h>

namespace mixora::cli {
namespace {

void out(const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
}

int fail(TerminalFront& front, int code, const QString& why) {
    front.message(why);
    Log(QStringLiteral("mixora-cli: ") + why);
    return code;
}

QString kinds_text(const Kinds& k) {
    QStringList parts;
    if (k.activities) parts << QStringLiteral("activities");
    if (k.recipes) parts << QStringLiteral("recipes");
    if (k.parameters) parts << QStringLiteral("parameters");
    if (parts.size() == 3) return QStringLiteral("activities, recipes and parameters");
    return parts.join(QStringLiteral(" and "));
}

// Holds the link for a whole command, as the window's transfer commands do.
class TransferRun {
public:
    explicit TransferRun(InstrumentSession& s) : ws_(s.transfers().ws), op_(s.link()) {
        ws_.set_transfer_running(true);
        s.transfers().clear_failure();
    }
    ~TransferRun() { ws_.set_transfer_running(false); }

private:
    Workspace& ws_;
    InstrumentLink::Operation op_;
};

// The transfer's one message, when it failed; true when nothing did.
bool said(Transfers& t, TerminalFront& front, bool ok) {
    if (t.failure()) front.message(t.failure()->message);
    return ok && !t.failure() && !InstrumentSession::interrupted();
}

// Reads the chosen kinds into the session's working copy; true only when every item came.
bool read_instrument(InstrumentSession& s, TerminalFront& front, const Kinds& kinds) {
    Transfers& t = s.transfers();
    TransferRun run(s);
    bool ok = true;
    if (ok && kinds.activities) {
        front.begin_phase(QStringLiteral("reading activities"), [&t] { return t.activity_count; });
        ok = t.read_all_activities();
        front.end_phase();
    }
    if (ok && kinds.recipes) {
        front.begin_phase(QStringLiteral("reading recipes"), [&t] { return t.recipe_count; });
        ok = t.read_all_recipes();
        front.end_phase();
    }
    if (ok && kinds.parameters) {
        front.begin_phase(QStringLiteral("reading parameters"), [] { return 1; });
        ok = t.read_parameters();
        front.end_phase();
    }
    return said(t, front, ok);
}

// Every value of the working copy checked against its register before anything is sent.
std::optional<QString> unsendable(Transfers& t, const Kinds& kinds) {
    QString error;
    if (kinds.activities)
        for (int n = 1; n <= t.ws.activity_count(); ++n)
            if (!t.encode_activity(n, &error)) return error;
    if (kinds.recipes)
        for (int r = 1; r <= t.ws.recipe_count(); ++r)
            if (!t.encode_recipe_steps(r, &error) || !t.encode_recipe_header(r, &error)) return error;
    if (kinds.parameters)
        for (int k = 1; k <= 3; ++k)
            if (!t.encode_parameter_block(k, &error)) return error;
    return std::nullopt;
}

bool write_instrument(InstrumentSession& s, TerminalFront& front, const Kinds& kinds) {
    Transfers& t = s.transfers();
    TransferRun run(s);
    bool ok = true;
    if (ok && kinds.activities) {
        const int n = t.ws.activity_count();
        front.begin_phase(QStringLiteral("writing activities"), [n] { return n; });
        ok = t.write_all_activities();
        front.end_phase();
    }
    if (ok && kinds.recipes) {
        const int n = t.ws.recipe_count();
        front.begin_phase(QStringLiteral("writing recipes"), [n] { return n; });
        ok = t.write_all_recipes();
        front.end_phase();
    }
    if (ok && kinds.parameters) {
        front.begin_phase(QStringLiteral("writing parameters"), [] { return 1; });
        ok = t.write_parameters();
        front.end_phase();
    }
    return said(t, front, ok);
}

// A data-set file with empty tables in `dir`, for what the instrument holds.
std::optional<QString> staging_file(Database& db, const QTemporaryDir& dir, QString* error) {
    if (!dir.isValid()) {
        *error = QStringLiteral("cannot create a temporary folder");
        return std::nullopt;
    }
    const QString path = dir.filePath(QStringLiteral("instrument.db"));
    Workspace empty;
    if (!save_data_set(db, empty, Kinds{}, path, error)) return std::nullopt;
    return path;
}

bool confirmed(const Options& o, TerminalFront& front, const QString& question, int* code) {
    if (o.yes) return true;
    std::fputs((question + QStringLiteral(" [y/N] ")).toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    QTextStream in(stdin);
    const QString answer = in.readLine().trimmed().toLower();
    if (answer == QLatin1String("y") || answer == QLatin1String("yes")) return true;
    front.note(QStringLiteral("cancelled: nothing was sent"));
    *code = kExitDone;
    return false;
}

int interrupted(TerminalFront& front, const QString& what) {
    return fail(front, kExitInterrupted, QStringLiteral("interrupted: ") + what);
}

} // namespace

int run_ports() {
    const QList<PortEntry> ports = present_ports();
    for (const PortEntry& p : ports)
        out(p.caption == p.location ? p.caption + u'\n' : QStringLiteral("%1\t%2\n").arg(p.caption, p.location));
    return kExitDone;
}

int run_identify(const Options& o, TerminalFront& front) {
    Workspace ws;
    InstrumentSession session(ws, front);
    session.catch_interrupt();
    QString error;
    if (!session.connect(o.port, &error))
        return InstrumentSession::interrupted() ? interrupted(front, QStringLiteral("nothing done")) : fail(front, kExitInstrument, error);
    const Identification& id = ws.ident;
    out(QStringLiteral("instrument: QZR4850 on %1\nvariant: %2\nrelease: %3\ngeneration: %4\nrecipe capacity: %5\n"
                       "weight decimals: %6\n")
            .arg(o.port, id.variant, id.title_suffix().section(QStringLiteral("Rel."), 1), generation_text(id))
            .arg(id.recipe_capacity)
            .arg(id.decimals));
    return kExitDone;
}

int run_read(const Options& o, TerminalFront& front) {
    if (const auto problem = data_set_problem(o.db, Use::Write, true)) return fail(front, kExitDataSet, *problem);
    Workspace ws;
    InstrumentSession session(ws, front);
    Database& db = session.db();
    QTemporaryDir dir;
    QString error;
    const auto staging = staging_file(db, dir, &error);
    if (!staging) return fail(front, kExitDataSet, error);
    // The decoders compare what they receive with a file: the empty staging one, never the target.
    ws.filename = *staging;
    db.replace_reading_connection(*staging);

    session.catch_interrupt();
    if (!session.connect(o.port, &error))
        return InstrumentSession::interrupted() ? interrupted(front, QStringLiteral("nothing written")) : fail(front, kExitInstrument, error);
    front.note(QStringLiteral("reading %1 from %2").arg(kinds_text(o.kinds), session.description()));
    Log(QStringLiteral("mixora-cli: read %1 from %2 into %3").arg(o.what, session.description(), o.db));
    const bool ok = read_instrument(session, front, o.kinds);
    const QString file = QDir::toNativeSeparators(o.db);
    if (InstrumentSession::interrupted()) return interrupted(front, file + QStringLiteral(" left as it was"));
    if (!ok) return fail(front, kExitInstrument, QStringLiteral("the read did not complete: %1 left as it was").arg(file));
    if (!save_data_set(db, ws, o.kinds, o.db, &error)) return fail(front, kExitDataSet, error);
    front.note(QStringLiteral("saved to %1: %2 activities, %3 recipes%4")
                   .arg(file)
                   .arg(o.kinds.activities ? ws.activity_count() : 0)
                   .arg(o.kinds.recipes ? ws.recipe_count() : 0)
                   .arg(o.kinds.parameters ? QStringLiteral(", parameters") : QString()));
    Log(QStringLiteral("mixora-cli: read saved to %1").arg(o.db));
    return kExitDone;
}

int run_write(const Options& o, TerminalFront& front) {
    if (!o.yes && ::isatty(STDIN_FILENO) != 1)
        return fail(front, kExitUsage, QStringLiteral("write needs --yes when standard input is not a terminal"));
    if (const auto problem = data_set_problem(o.db, Use::Read, false)) return fail(front, kExitDataSet, *problem);
    Workspace ws;
    ws.filename = QFileInfo(o.db).absoluteFilePath();
    InstrumentSession session(ws, front);
    Database& db = session.db();
    session.catch_interrupt();
    QString error;
    if (!session.connect(o.port, &error))
        return InstrumentSession::interrupted() ? interrupted(front, QStringLiteral("nothing sent")) : fail(front, kExitInstrument, error);
    // As the window opens a file: older layouts migrated, defaults for the columns they lacked.
    open_data_set_at_first_show(db, ws, &front);
    Transfers& t = session.transfers();
    if (const auto problem = unsendable(t, o.kinds))
        return fail(front, kExitDataSet, QDir::toNativeSeparators(o.db) + QStringLiteral(": ") + *problem);

    const QString what = QStringLiteral("the %1 of %2").arg(kinds_text(o.kinds), session.description());
    int code = kExitDone;
    if (!confirmed(o, front,
                   QStringLiteral("Overwrite %1 with %2 (%3 activities, %4 recipes)?")
                       .arg(what, QDir::toNativeSeparators(o.db))
                       .arg(ws.activity_count())
                       .arg(ws.recipe_count()),
                   &code))
        return code;
    front.note(QStringLiteral("writing %1").arg(what));
    Log(QStringLiteral("mixora-cli: write %1 from %2 to %3").arg(o.what, o.db, session.description()));
    const bool ok = write_instrument(session, front, o.kinds);
    if (InstrumentSession::interrupted())
        return interrupted(front, QStringLiteral("the instrument keeps what was written before"));
    if (!ok) return fail(front, kExitInstrument, QStringLiteral("the write did not complete"));

    // Read back what the instrument now holds and compare it with the file.
    QTemporaryDir dir;
    const auto staging = staging_file(db, dir, &error);
    if (!staging) return fail(front, kExitDataSet, error);
    if (!read_instrument(session, front, o.kinds)) {
        if (InstrumentSession::interrupted()) return interrupted(front, QStringLiteral("the read-back was not finished"));
        return fail(front, kExitInstrument, QStringLiteral("written, but the read-back did not complete"));
    }
    if (!save_data_set(db, ws, o.kinds, *staging, &error)) return fail(front, kExitDataSet, error);
    const auto result = diff_data_sets(o.db, *staging, o.kinds, ws.ident, &error);
    if (!result) return fail(front, kExitDataSet, error);
    if (!result->differences.isEmpty()) {
        out(diff_text(*result));
        return fail(front, kExitDifferences, QStringLiteral("written, but the instrument reads back differently"));
    }
    front.note(QStringLiteral("written and read back: the instrument holds what %1 holds").arg(QDir::toNativeSeparators(o.db)));
    return kExitDone;
}

int run_diff(const Options& o, TerminalFront& front) {
    if (const auto problem = data_set_problem(o.db, Use::Read, false)) return fail(front, kExitDataSet, *problem);
    Workspace ws;
    InstrumentSession session(ws, front);
    Database& db = session.db();
    QTemporaryDir dir;
    QString error;
    const auto staging = staging_file(db, dir, &error);
    if (!staging) return fail(front, kExitDataSet, error);
    ws.filename = *staging;
    db.replace_reading_connection(*staging);
    session.catch_interrupt();
    if (!session.connect(o.port, &error))
        return InstrumentSession::interrupted() ? interrupted(front, QStringLiteral("nothing compared")) : fail(front, kExitInstrument, error);
    front.note(QStringLiteral("reading %1 from %2").arg(kinds_text(o.kinds), session.description()));
    const bool ok = read_instrument(session, front, o.kinds);
    if (InstrumentSession::interrupted()) return interrupted(front, QStringLiteral("nothing compared"));
    if (!ok) return fail(front, kExitInstrument, QStringLiteral("the read did not complete: nothing compared"));
    if (!save_data_set(db, ws, o.kinds, *staging, &error)) return fail(front, kExitDataSet, error);
    const auto result = diff_data_sets(o.db, *staging, o.kinds, ws.ident, &error);
    if (!result) return fail(front, kExitDataSet, error);
    if (o.format == QLatin1String("json"))
        out(QString::fromUtf8(QJsonDocument(diff_json(*result)).toJson(QJsonDocument::Indented)));
    else
        out(diff_text(*result));
    return result->differences.isEmpty() ? kExitDone : kExitDifferences;
}

int run_export(const Options& o, TerminalFront& front) {
    if (const auto problem = data_set_problem(o.db, Use::Read, false)) return fail(front, kExitDataSet, *problem);
    QString error;
    const bool ok = o.format == QLatin1String("csv") ? export_csv(o.db, o.out, &error) : export_json(o.db, o.out, &error);
    if (!ok) return fail(front, kExitDataSet, error);
    if (!o.out.isEmpty()) front.note(QStringLiteral("exported to %1").arg(QDir::toNativeSeparators(o.out)));
    return kExitDone;
}

int run_import(const Options& o, TerminalFront& front) {
    QString error;
    const auto tables = read_import(o.from, &error);
    if (!tables) return fail(front, kExitDataSet, error);
    if (const auto problem = data_set_problem(o.db, Use::Write, true)) return fail(front, kExitDataSet, *problem);
    Database db;
    if (!write_import(db, o.db, *tables, &error)) return fail(front, kExitDataSet, error);
    QStringList counts;
    for (const ImportedTable& t : *tables) counts << QStringLiteral("%1 %2 rows").arg(table_name(t.table)).arg(t.rows.size());
    front.note(QStringLiteral("imported into %1: %2").arg(QDir::toNativeSeparators(o.db), counts.join(QStringLiteral(", "))));
    Log(QStringLiteral("mixora-cli: imported %1 into %2").arg(o.from, o.db));
    return kExitDone;
}

} // namespace mixora::cli
