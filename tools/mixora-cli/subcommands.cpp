/*
 * Carries out the tool's subcommands, each returning its exit code. Read and diff read the
 * instrument into an empty staging data set in a scratch folder, then save it into the target or
 * compare it with the target. Write works on a scratch copy of the file: it checks the values as
 * stored, loads the copy, asks before sending, writes, then reads back and compares. Export and
 * import convert between the data-set file and other formats. Every failure goes through fail, and
 * interrupts are caught just before connecting and checked after the connect and after each
 * transfer.
 */
#include "subcommands.h"

#include "data_set_diff.h"
#include "data_set_file.h"
#include "event_log.h"
#include "exchange_format.h"
#include "file_commands.h"
#include "history_writes.h"
#include "instrument_session.h"
#include "ports.h"
#include "output_file.h"
#include "run_report.h"
#include "scratch_folder.h"
#include "terminal_front.h"
#include "write_checks.h"
#include "parameters.h"
#include "texts.h"

#include <QDir>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>
#include <unistd.h>

namespace mixora::cli {
namespace {

// Text on standard output, control characters escaped; false when it could not all be written.
bool out(const QString& text) { return write_stdout(printable(text).toLocal8Bit()); }

// One path for every failure: the run report, the terminal and the log get the same reason. The
// caller returns the code it hands back, as in return fail(front, kExitDataSet, error).
int fail(TerminalFront& front, int code, const QString& why) {
    run_report().message = why;
    front.message(why);
    Log(QStringLiteral("mixora-cli: ") + why);
    return code;
}

// Used whenever out() or write_stdout() returned false, so output that was cut short never ends
// with a success code.
int output_failed(TerminalFront& front) {
    return fail(front, kExitDataSet, QStringLiteral("standard output could not be written whole (disk full or pipe closed)"));
}

// Joins the chosen kinds in a fixed order. Two kinds give "activities and recipes", one gives just
// its name, all three take the comma form, and none gives an empty string.
QString kinds_text(const Kinds& k) {
    QStringList parts;
    if (k.activities) parts << QStringLiteral("activities");
    if (k.recipes) parts << QStringLiteral("recipes");
    if (k.parameters) parts << QStringLiteral("parameters");
    if (parts.size() == 3) return QStringLiteral("activities, recipes and parameters");
    return parts.join(QStringLiteral(" and "));
}

// The items a transfer of `kinds` moves with the working copy as it is now.
int item_count(const Workspace& ws, const Kinds& k) {
    // Parameters count as one item, matching the total of 1 that their read and write phases
    // report.
    return (k.activities ? ws.activity_count() : 0) + (k.recipes ? ws.recipe_count() : 0) + (k.parameters ? 1 : 0);
}

// Holds the link for a whole command, as the window's transfer commands do.
class TransferRun {
public:
    // Marks the workspace as transferring and clears the last failure, so said() only sees
    // failures of this command. op_ is taken from the link after ws_ and lives as long as this
    // object.
    explicit TransferRun(InstrumentSession& s) : ws_(s.transfers().ws), op_(s.link()) {
        ws_.set_transfer_running(true);
        s.transfers().clear_failure();
    }
    // Runs on every return path, including the early returns of read_instrument and
    // write_instrument.
    ~TransferRun() { ws_.set_transfer_running(false); }

private:
    Workspace& ws_;
    InstrumentLink::Operation op_;
};

// The transfer's one message, when it failed; true when nothing did.
bool said(Transfers& t, TerminalFront& front, bool ok) {
    // The failure message is shown even when `ok` is true. An interrupt also makes the result
    // false, so a transfer that returned true after Ctrl-C still counts as failed.
    if (t.failure()) front.message(t.failure()->message);
    return ok && !t.failure() && !InstrumentSession::interrupted();
}

// Reads the chosen kinds into the session's working copy; true only when every item came.
bool read_instrument(InstrumentSession& s, TerminalFront& front, const Kinds& kinds) {
    Transfers& t = s.transfers();
    TransferRun run(s);
    // Each later kind is guarded by `ok`, so the first failing kind stops the rest.
    bool ok = true;
    if (ok && kinds.activities) {
        // The total is read live from Transfers, because the count of activities is learnt during
        // the transfer.
        front.begin_phase(QStringLiteral("reading activities"), [&t] { return t.activity_count; });
        ok = t.read_all_activities();
        // On success the phase reports the whole count; on failure it reports items_done(), the
        // part that came.
        front.end_phase(ok ? t.activity_count : t.items_done());
    }
    if (ok && kinds.recipes) {
        front.begin_phase(QStringLiteral("reading recipes"), [&t] { return t.recipe_count; });
        ok = t.read_all_recipes();
        // Recipes that came in full are counted from the working copy rather than from
        // t.recipe_count.
        front.end_phase(ok ? t.ws.recipe_count() : t.items_done());
    }
    if (ok && kinds.parameters) {
        front.begin_phase(QStringLiteral("reading parameters"), [] { return 1; });
        ok = t.read_parameters();
        front.end_phase(ok ? 1 : 0);
    }
    return said(t, front, ok);
}

// Writes the chosen kinds; on a failure `how_far` says what was written ("recipes 1–187 of 1000
// written").
// Each kind's write is told to `written` (what, how it ended) for the file's history.
bool write_instrument(InstrumentSession& s, TerminalFront& front, const Kinds& kinds, QString* how_far,
                      const std::function<void(const QString&, const QString&)>& written) {
    Transfers& t = s.transfers();
    TransferRun run(s);
    // Totals come from the working copy before sending. A phase succeeds only when write() returns
    // true, no failure was recorded and no interrupt came.
    const auto phase = [&](TextId kind, const QString& label, int total, const std::function<bool()>& write) {
        front.begin_phase(label, [total] { return total; });
        const bool ok = write() && !t.failure() && !InstrumentSession::interrupted();
        const int done = ok ? total : t.items_done();
        front.end_phase(done);
        // With 187 of 1000 recipes done, how_far is T_ScrittiFinoA filled with the kind's text,
        // 187 and 1000. With none done, it is T_NessunoScritto with the kind's text and the total.
        if (!ok)
            *how_far = done > 0 ? text(T_ScrittiFinoA).arg(text(kind)).arg(done).arg(total)
                                : text(T_NessunoScritto).arg(text(kind)).arg(total);
        // The word after "writing" names the kind, so "writing recipes" gives "recipes". The
        // result is "ok" or "failed: " followed by how_far.
        written(label.section(u' ', 1), ok ? QStringLiteral("ok") : QStringLiteral("failed: ") + *how_far);
        return ok;
    };
    bool ok = true;
    // Kinds go in the order activities, recipes, parameters. A failed kind stops the later ones,
    // and those are never reported to `written`.
    if (ok && kinds.activities)
        ok = phase(T_activities, QStringLiteral("writing activities"), t.ws.activity_count(), [&t] { return t.write_all_activities(); });
    if (ok && kinds.recipes)
        ok = phase(T_recipes, QStringLiteral("writing recipes"), t.ws.recipe_count(), [&t] { return t.write_all_recipes(); });
    // Parameters are a single block with their own failure text, so they skip the counted phase
    // helper.
    if (ok && kinds.parameters) {
        front.begin_phase(QStringLiteral("writing parameters"), [] { return 1; });
        ok = t.write_parameters() && !t.failure() && !InstrumentSession::interrupted();
        front.end_phase(ok ? 1 : 0);
        if (!ok) *how_far = text(T_ErroreScritturaParametri);
        written(QStringLiteral("parameters"), ok ? QStringLiteral("ok") : QStringLiteral("failed: ") + *how_far);
    }
    return said(t, front, ok);
}

// A data-set file with empty tables in `dir`, for what the instrument holds.
std::optional<QString> staging_file(Database& db, const QString& dir, QString* error) {
    // The name is fixed, so two staging files need two folders.
    const QString path = QDir(dir).filePath(QStringLiteral("instrument.db"));
    // History is paused while this throwaway file is created, so it leaves no entry.
    const HistoryPaused scratch(db.history);
    Workspace empty;
    // Only a file that was saved in full is returned; otherwise `error` explains why.
    if (!save_data_set(db, empty, Kinds{}, path, error)) return std::nullopt;
    return path;
}

bool confirmed(const Options& o, TerminalFront& front, const QString& question, int* code) {
    // --yes answers without a prompt. The prompt goes to standard error, so standard output keeps
    // only the data.
    if (o.yes) return true;
    std::fputs((question + QStringLiteral(" [y/N] ")).toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    QTextStream in(stdin);
    const QString answer = in.readLine().trimmed().toLower();
    // Only "y" or "yes" accepts, in any case and after trimming. An empty line or the end of input
    // cancels.
    if (answer == QLatin1String("y") || answer == QLatin1String("yes")) return true;
    front.note(QStringLiteral("cancelled: nothing was sent"));
    *code = kExitCancelled;
    return false;
}

int interrupted(TerminalFront& front, const QString& what) {
    return fail(front, kExitInterrupted, QStringLiteral("interrupted: ") + what);
}

} // namespace

int run_ports() {
    const QList<PortEntry> ports = present_ports();
    QString text;
    for (const PortEntry& p : ports)
        text += p.caption == p.location ? p.caption + u'\n' : QStringLiteral("%1\t%2\n").arg(p.caption, p.location);
    return write_stdout(text.toLocal8Bit()) ? kExitDone : kExitDataSet;
}

int run_identify(const Options& o, TerminalFront& front) {
    Workspace ws;
    InstrumentSession session(ws, front);
    // Interrupts are caught before connecting, so Ctrl-C during the connect is reported as an
    // interrupt and not as an instrument error.
    session.catch_interrupt();
    QString error;
    if (!session.connect(o.port, &error))
        return InstrumentSession::interrupted() ? interrupted(front, QStringLiteral("nothing done")) : fail(front, kExitInstrument, error);
    const Identification& id = ws.ident;
    // The release is the text after the first "Rel." in the title suffix, or empty when there is
    // none.
    const bool written = out(QStringLiteral("instrument: QZR4850 on %1\nvariant: %2\nrelease: %3\ngeneration: %4\nrecipe capacity: %5\n"
                       "weight decimals: %6\n")
            .arg(o.port, id.variant, id.title_suffix().section(QStringLiteral("Rel."), 1), generation_text(id))
            .arg(id.recipe_capacity)
            .arg(id.decimals));
    return written ? kExitDone : output_failed(front);
}

int run_read(const Options& o, TerminalFront& front) {
    // The target must be writable before the instrument is touched, so a bad path costs no
    // transfer.
    if (const auto problem = data_set_problem(o.db, Use::Write, true)) return fail(front, kExitDataSet, *problem);
    Workspace ws;
    InstrumentSession session(ws, front);
    Database& db = session.db();
    QString error;
    // The folder is removed when `scratch` goes out of scope, on every return below.
    const auto scratch = scratch_folder(&error);
    if (!scratch) return fail(front, kExitDataSet, error);
    const auto staging = staging_file(db, scratch->path(), &error);
    if (!staging) return fail(front, kExitDataSet, error);
    // The decoders compare what they receive with a file: the empty staging one, never the target.
    ws.filename = *staging;
    // Reads compare against the empty staging file, so the target stays untouched until the save
    // below.
    db.replace_reading_connection(*staging);

    session.catch_interrupt();
    if (!session.connect(o.port, &error))
        return InstrumentSession::interrupted() ? interrupted(front, QStringLiteral("nothing written")) : fail(front, kExitInstrument, error);
    front.note(QStringLiteral("reading %1 from %2").arg(kinds_text(o.kinds), session.description()));
    Log(QStringLiteral("mixora-cli: read %1 from %2 into %3").arg(o.what, session.description(), o.db));
    const bool ok = read_instrument(session, front, o.kinds);
    const QString file = QDir::toNativeSeparators(o.db);
    // The interrupt check comes first because read_instrument also returns false on an interrupt.
    // Swapping the two checks would report Ctrl-C as an instrument failure.
    if (InstrumentSession::interrupted()) return interrupted(front, file + QStringLiteral(" left as it was"));
    if (!ok) return fail(front, kExitInstrument, QStringLiteral("the read did not complete: %1 left as it was").arg(file));
    {
        // The read's source applies only inside this block, so the history of the save is tagged
        // as an instrument read.
        const HistorySource source(db.history, kSourceInstrumentRead);
        if (!save_data_set(db, ws, o.kinds, o.db, &error)) return fail(front, kExitDataSet, error);
    }
    tell_history_problem(db, front);
    front.note(QStringLiteral("saved to %1: %2 activities, %3 recipes%4")
                   .arg(file)
                   .arg(o.kinds.activities ? ws.activity_count() : 0)
                   .arg(o.kinds.recipes ? ws.recipe_count() : 0)
                   .arg(o.kinds.parameters ? QStringLiteral(", parameters") : QString()));
    Log(QStringLiteral("mixora-cli: read saved to %1").arg(o.db));
    // Items are counted only after a successful save.
    run_report().items = item_count(ws, o.kinds);
    return kExitDone;
}

int run_write(const Options& o, TerminalFront& front) {
    // Without a terminal on standard input, confirmed() could not ask, so the write is refused up
    // front.
    if (!o.yes && ::isatty(STDIN_FILENO) != 1)
        return fail(front, kExitUsage, QStringLiteral("write needs --yes when standard input is not a terminal"));
    if (const auto problem = data_set_problem(o.db, Use::Read, false)) return fail(front, kExitDataSet, *problem);
    const QString file = QDir::toNativeSeparators(o.db);
    // The file is only read: the load (and the bringing up to date of an older layout) works on a
    // copy, after the file's pages have been checked.
    QString error;
    const auto scratch = scratch_folder(&error);
    if (!scratch) return fail(front, kExitDataSet, error);
    // All loading and checking below happens on this copy; the file given is only read.
    const auto copy = snapshot_data_set(o.db, scratch->path(), &error);
    if (!copy) return fail(front, kExitDataSet, error);
    // The parameter rows are read before any load, so NULL values are seen as the file stores
    // them.
    const auto parameter_rows = read_table(*copy, Table::Parameters, &error);
    if (!parameter_rows) return fail(front, kExitDataSet, error);
    // Values as the file holds them: a load would make some of them fit (a name cut, a character
    // replaced, a recipe with a bad step left out), and nothing is sent that is not as the file says.
    const auto file_problems = file_value_problems(*copy, o.kinds, &error);
    if (!file_problems) return fail(front, kExitDataSet, error);
    if (!file_problems->isEmpty())
        return fail(front, kExitDataSet, file + QStringLiteral(": ") + refusal_text(*file_problems).replace(u'\n', QLatin1String("; ")));

    Workspace ws;
    // The session loads the copy, not the file itself.
    ws.filename = *copy;
    InstrumentSession session(ws, front);
    Database& db = session.db();
    session.catch_interrupt();
    if (!session.connect(o.port, &error))
        return InstrumentSession::interrupted() ? interrupted(front, QStringLiteral("nothing sent")) : fail(front, kExitInstrument, error);
    const int messages = front.messages_shown();
    open_data_set_at_first_show(db, ws, &front);
    // The load reports problems only as messages, so any message shown during it counts as a
    // failed load.
    if (front.messages_shown() != messages)
        return fail(front, kExitDataSet, QStringLiteral("%1 could not be loaded: nothing sent").arg(file));
    Transfers& t = session.transfers();

    // What the file does not carry (a NULL, or a column its layout lacks) stays on the instrument.
    QStringList left;
    const bool parameters_present = !parameter_rows->rows.isEmpty();
    if (o.kinds.parameters && parameters_present) {
        const Row& row = parameter_rows->rows.first();
        // Columns 1 to kParameterCount are checked; each NULL one is added to leave_parameters so
        // it is not sent, and its column name is listed for the user.
        for (int p = 1; p <= kParameterCount; ++p)
            if (!row.value(p)) {
                t.leave_parameters.insert(p);
                left << table_columns(Table::Parameters)[p];
            }
    }
    WriteParts parts;
    parts.activities = o.kinds.activities;
    parts.recipes = o.kinds.recipes;
    parts.parameters = o.kinds.parameters;
    const WriteCheck check = check_write(t, parts, parameters_present);
    if (!check.problems.isEmpty())
        return fail(front, kExitDataSet, file + QStringLiteral(": ") + refusal_text(check.problems).replace(u'\n', QLatin1String("; ")));
    // A kind the file has none of would empty the instrument, so it is refused unless
    // --allow-empty is given.
    if (!check.empty.isEmpty() && !o.allow_empty)
        return fail(front, kExitDataSet,
                    QStringLiteral("%1 holds no %2: nothing sent (--allow-empty empties the instrument of them)")
                        .arg(file, check.empty.join(QStringLiteral(", ")).toLower()));
    // Even with --allow-empty, chosen parameters that the file lacks are refused, because
    // parameters cannot be emptied.
    if (!check.empty.isEmpty() && o.kinds.parameters && !parameters_present)
        return fail(front, kExitDataSet, QStringLiteral("%1 holds no parameters: nothing sent (parameters cannot be emptied)").arg(file));

    const QString what = QStringLiteral("the %1 of %2").arg(kinds_text(o.kinds), session.description());
    QString question = QStringLiteral("Overwrite %1 with %2 (%3 activities, %4 recipes)?")
                           .arg(what, file)
                           .arg(o.kinds.activities ? ws.activity_count() : 0)
                           .arg(o.kinds.recipes ? ws.recipe_count() : 0);
    if (!check.empty.isEmpty())
        question += QStringLiteral(" The instrument will be emptied of its %1.").arg(check.empty.join(QStringLiteral(" and ")).toLower());
    if (!left.isEmpty())
        question += QStringLiteral(" Left on the instrument as they are (%1 does not carry them): %2.")
                        .arg(file, left.join(QStringLiteral(", ")));
    int code = kExitDone;
    // On a cancel, `code` becomes kExitCancelled and nothing has been sent.
    if (!confirmed(o, front, question, &code)) return code;
    // With --yes no question was shown, so the parameters left on the instrument are still noted.
    if (o.yes && !left.isEmpty())
        front.note(QStringLiteral("left on the instrument as they are (%1 does not carry them): %2").arg(file, left.join(QStringLiteral(", "))));
    front.note(QStringLiteral("writing %1").arg(what));
    Log(QStringLiteral("mixora-cli: write %1 from %2 to %3").arg(o.what, o.db, session.description()));
    QString how_far;
    const QString instrument = instrument_description(o.port, ws.ident);
    // Each attempted kind is recorded in the file's history with its outcome, including a failed
    // one.
    const bool ok = write_instrument(session, front, o.kinds, &how_far, [&](const QString& what, const QString& result) {
        record_instrument_write(db, o.db, instrument, what, result);
    });
    // Called before checking the outcome, so history problems are shown even when the write
    // failed.
    tell_history_problem(db, front);
    if (InstrumentSession::interrupted())
        return interrupted(front, QStringLiteral("%1; the instrument keeps what was written").arg(how_far));
    if (!ok) return fail(front, kExitInstrument, QStringLiteral("the write did not complete: %1").arg(how_far));
    // Items are counted once the write is complete, even if the read-back then fails.
    run_report().items = item_count(ws, o.kinds);

    // Read back what the instrument now holds and compare it with the file.
    QDir(scratch->path()).mkdir(QStringLiteral("readback"));
    const auto staging = staging_file(db, scratch->path() + QStringLiteral("/readback"), &error);
    if (!staging) return fail(front, kExitDataSet, error);
    // The read-back replaces the working copy with what the instrument now holds.
    if (!read_instrument(session, front, o.kinds)) {
        if (InstrumentSession::interrupted()) return interrupted(front, QStringLiteral("the read-back was not finished"));
        return fail(front, kExitInstrument, QStringLiteral("written, but the read-back did not complete"));
    }
    {
        const HistoryPaused scratch_save(db.history);
        if (!save_data_set(db, ws, o.kinds, *staging, &error)) return fail(front, kExitDataSet, error);
    }
    // The comparison uses the checked copy, the same data that was sent.
    auto result = diff_data_sets(*copy, *staging, o.kinds, ws.ident, &error);
    if (!result) return fail(front, kExitDataSet, error);
    // What was left on the instrument is not the file's to compare.
    result->differences.removeIf([&](const Difference& d) {
        // A parameter left on the instrument shows as a difference whose file side is empty. Such
        // differences are dropped, and the parameters count goes down with them so the summary
        // stays consistent.
        const bool dropped = d.kind == QLatin1String("parameters") && left.contains(d.field) && !d.file;
        if (dropped) --result->parameters;
        return dropped;
    });
    if (!result->differences.isEmpty()) {
        // The differences go to standard output first, and then the run fails with
        // kExitDifferences.
        if (!out(diff_text(*result))) return output_failed(front);
        return fail(front, kExitDifferences, QStringLiteral("written, but the instrument reads back differently"));
    }
    front.note(QStringLiteral("written and read back: the instrument holds what %1 holds").arg(file));
    return kExitDone;
}

int run_diff(const Options& o, TerminalFront& front) {
    if (const auto problem = data_set_problem(o.db, Use::Read, false)) return fail(front, kExitDataSet, *problem);
    Workspace ws;
    InstrumentSession session(ws, front);
    Database& db = session.db();
    QString error;
    const auto scratch = scratch_folder(&error);
    if (!scratch) return fail(front, kExitDataSet, error);
    const auto staging = staging_file(db, scratch->path(), &error);
    if (!staging) return fail(front, kExitDataSet, error);
    ws.filename = *staging;
    // As in run_read, the read compares against the empty staging file; the file given is only
    // read, by the comparison.
    db.replace_reading_connection(*staging);
    session.catch_interrupt();
    if (!session.connect(o.port, &error))
        return InstrumentSession::interrupted() ? interrupted(front, QStringLiteral("nothing compared")) : fail(front, kExitInstrument, error);
    front.note(QStringLiteral("reading %1 from %2").arg(kinds_text(o.kinds), session.description()));
    const bool ok = read_instrument(session, front, o.kinds);
    if (InstrumentSession::interrupted()) return interrupted(front, QStringLiteral("nothing compared"));
    if (!ok) return fail(front, kExitInstrument, QStringLiteral("the read did not complete: nothing compared"));
    // Items are counted as soon as the read is complete, before the staging save.
    run_report().items = item_count(ws, o.kinds);
    {
        const HistoryPaused scratch_save(db.history);
        if (!save_data_set(db, ws, o.kinds, *staging, &error)) return fail(front, kExitDataSet, error);
    }
    const auto result = diff_data_sets(o.db, *staging, o.kinds, ws.ident, &error);
    if (!result) return fail(front, kExitDataSet, error);
    const bool written = o.format == QLatin1String("json")
                             ? write_stdout(QJsonDocument(diff_json(*result)).toJson(QJsonDocument::Indented))
                             : out(diff_text(*result));
    if (!written) return output_failed(front);
    // The listing is printed either way; any difference makes the exit code kExitDifferences.
    return result->differences.isEmpty() ? kExitDone : kExitDifferences;
}

int run_export(const Options& o, TerminalFront& front) {
    if (const auto problem = data_set_problem(o.db, Use::Read, false)) return fail(front, kExitDataSet, *problem);
    QString error;
    if (!o.out.isEmpty()) {
        // CSV output is three files in the --out folder. Each of them, or the single JSON target,
        // must differ from the data-set file, or the export could overwrite its own source.
        const QStringList targets = o.format == QLatin1String("csv")
                                        ? QStringList{QDir(o.out).filePath(QStringLiteral("Activity.csv")),
                                                      QDir(o.out).filePath(QStringLiteral("Recipes.csv")),
                                                      QDir(o.out).filePath(QStringLiteral("Parameters.csv"))}
                                        : QStringList{o.out};
        for (const QString& target : targets)
            if (same_file(target, o.db))
                return fail(front, kExitUsage, QStringLiteral("--out %1 is the data-set file itself: nothing written")
                                                   .arg(QDir::toNativeSeparators(o.out)));
    }
    const bool ok = o.format == QLatin1String("csv") ? export_csv(o.db, o.out, &error) : export_json(o.db, o.out, &error);
    if (!ok) return fail(front, kExitDataSet, error);
    if (!o.out.isEmpty()) front.note(QStringLiteral("exported to %1").arg(QDir::toNativeSeparators(o.out)));
    return kExitDone;
}

int run_import(const Options& o, TerminalFront& front) {
    QString error;
    // The import is read before the target is checked, so an unreadable source fails first.
    const auto tables = read_import(o.from, &error);
    if (!tables) return fail(front, kExitDataSet, error);
    if (const auto problem = data_set_problem(o.db, Use::Write, true)) return fail(front, kExitDataSet, *problem);
    Database db;
    // This Database is not tied to any session; only the history source is set, to tag the
    // import's entries.
    db.history.source = QString::fromLatin1(kSourceImport);
    if (!write_import(db, o.db, *tables, &error)) return fail(front, kExitDataSet, error);
    tell_history_problem(db, front);
    QStringList counts;
    // Each table gives its name and row count, joined with commas into one note.
    for (const ImportedTable& t : *tables) counts << QStringLiteral("%1 %2 rows").arg(table_name(t.table)).arg(t.rows.size());
    front.note(QStringLiteral("imported into %1: %2").arg(QDir::toNativeSeparators(o.db), counts.join(QStringLiteral(", "))));
    Log(QStringLiteral("mixora-cli: imported %1 into %2").arg(o.from, o.db));
    return kExitDone;
}

} // namespace mixora::cli
