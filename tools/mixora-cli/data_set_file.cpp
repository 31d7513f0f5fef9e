/*
 * Checks whether a path can serve as a data-set file, reads its tables and kept raw values through
 * read-only SQLite connections, copies it for a load, and saves a working copy into it. Column
 * lists are built once per table and shared by the readers and by the diff and exchange code,
 * which index rows by position. engine_problem turns every engine failure into one readable line.
 * A save migrates an existing non-empty file first, then writes all chosen kinds inside one
 * WholeSave and commits only when every row succeeded; if that save created the file, a failure
 * removes it.
 */
#include "data_set_file.h"

#include "activity_store.h"
#include "database.h"
#include "parameter_store.h"
#include "parameters.h"
#include "recipe_store.h"
#include "schema.h"
#include "whole_save.h"
#include "workspace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace mixora::cli {
namespace {

// Positions matter. Recipes columns are id, Nome, Passi and then Activity_k, Setpoint_k for k from
// 1 to kMaxSteps, so Activity_k sits at 2k+1. Parameters columns are id and then one per
// parameter, so parameter p sits at position p.
QStringList make_columns(Table t) {
    QStringList c;
    switch (t) {
    case Table::Activity:
        for (const char* f : activity_fields()) c << QLatin1String(f);
        break;
    case Table::Recipes:
        c << QStringLiteral("id") << QStringLiteral("Nome") << QStringLiteral("Passi");
        for (int k = 1; k <= kMaxSteps; ++k) c << QStringLiteral("Activity_%1").arg(k) << QStringLiteral("Setpoint_%1").arg(k);
        break;
    case Table::Parameters:
        c << QStringLiteral("id");
        for (int p = 1; p <= kParameterCount; ++p) c << QLatin1String(parameter_def(p).field);
        break;
    }
    return c;
}

// SQLite extended result codes keep the primary code in their low 8 bits, so masking lets one
// switch handle both kinds.
int primary(int rc) { return rc & 0xFF; }

// Known engine codes get a fixed sentence naming the file; any other code falls back to the
// engine's own message.
QString engine_problem(const QString& path, int rc, const QString& engine_message) {
    const QString name = QDir::toNativeSeparators(path);
    switch (primary(rc)) {
    case SQLITE_NOTADB: return QStringLiteral("%1 is not a data-set file (not an SQLite database)").arg(name);
    case SQLITE_CORRUPT: return QStringLiteral("%1 is damaged (%2)").arg(name, engine_message);
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return QStringLiteral("%1 is locked by another program (is Mixora saving it?)").arg(name);
    case SQLITE_READONLY: return QStringLiteral("%1 is read-only").arg(name);
    case SQLITE_CANTOPEN: return QStringLiteral("%1 cannot be opened").arg(name);
    default: return QStringLiteral("%1: %2").arg(name, engine_message);
    }
}

} // namespace

QString table_name(Table t) {
    switch (t) {
    case Table::Activity: return QStringLiteral("Activity");
    case Table::Recipes: return QStringLiteral("Recipes");
    case Table::Parameters: return QStringLiteral("Parameters");
    }
    return {};
}

const QStringList& table_columns(Table t) {
    // Function-local statics: each list is built once, on the first call, and the returned
    // references stay valid for the rest of the program.
    static const QStringList activity = make_columns(Table::Activity);
    static const QStringList recipes = make_columns(Table::Recipes);
    static const QStringList parameters = make_columns(Table::Parameters);
    return t == Table::Activity ? activity : t == Table::Recipes ? recipes : parameters;
}

// Checks go from cheapest to costliest: existence and folder, file type and permissions, then
// opening the database, listing its tables and, for writing, a trial write lock. The first failing
// check supplies the message.
std::optional<QString> data_set_problem(const QString& path, Use use, bool may_create) {
    const QFileInfo info(path);
    const QString name = QDir::toNativeSeparators(path);
    const QFileInfo folder(info.absolutePath());
    if (!info.exists()) {
        // A missing file is only acceptable when it is to be written and may be created; its
        // folder must then exist and be writable for the file to appear.
        if (use == Use::Read || !may_create) return QStringLiteral("%1: no such file").arg(name);
        if (!folder.isDir()) return QStringLiteral("%1: the folder does not exist").arg(name);
        if (!folder.isWritable()) return QStringLiteral("%1: the folder is not writable").arg(name);
        return std::nullopt;
    }
    if (info.isDir()) return QStringLiteral("%1 is a folder, not a data-set file").arg(name);
    if (use == Use::Write) {
        // The permission bits too: an administrator may write anything, but a file marked
        // read-only is one the user wants left alone.
        const bool marked_writable =
            info.permissions() & (QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther);
        // isWritable reflects the process's own access, while marked_writable reflects the
        // permission bits.
        if (!info.isWritable() || !marked_writable) return QStringLiteral("%1 is read-only").arg(name);
        // The engine keeps its journal beside the file.
        if (!folder.isWritable()) return QStringLiteral("%1: the folder is not writable").arg(name);
    }
    if (info.size() == 0) return std::nullopt; // an empty file is a new data set

    Connection c;
    // A read opens the file read-only, so checking it never changes it.
    if (!c.open(path, use == Use::Write ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY))
        return engine_problem(path, sqlite3_errcode(c.get()), c.error_message());
    // Waits up to kBusyTimeoutMs for another connection's lock instead of failing at once with
    // SQLITE_BUSY.
    c.set_busy_timeout(kBusyTimeoutMs);
    Statement s;
    if (!c.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table';"), s))
        return engine_problem(path, sqlite3_extended_errcode(c.get()), c.error_message());
    QStringList tables;
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) tables << s.column_text(0);
    // A step that stops on anything other than SQLITE_DONE is an engine failure while listing
    // tables.
    if (rc != SQLITE_DONE) return engine_problem(path, rc, c.error_message());
    s.reset();
    // A database with no tables at all is accepted; otherwise one of the three tables, in any
    // letter case, is enough.
    bool ours = tables.isEmpty();
    for (Table t : kTables) ours = ours || tables.contains(table_name(t), Qt::CaseInsensitive);
    if (!ours)
        return QStringLiteral("%1 is not a data-set file (it has none of the tables Activity, Recipes, Parameters)")
            .arg(name);
    // Taking an immediate transaction and rolling it back proves the write lock can be had now
    // without changing anything; a lock held elsewhere past the busy timeout fails here.
    if (use == Use::Write && !c.exec(QStringLiteral("BEGIN IMMEDIATE; ROLLBACK;")))
        return engine_problem(path, sqlite3_extended_errcode(c.get()), c.error_message());
    return std::nullopt;
}

// Returns rows keyed by numeric id. present stays false both for a zero-byte file and for a file
// without the table, and both count as zero rows rather than an error.
std::optional<TableRows> read_table(const QString& path, Table t, QString* error) {
    TableRows out;
    if (QFileInfo(path).size() == 0) return out;
    Connection c;
    if (!c.open(path, SQLITE_OPEN_READONLY)) {
        *error = engine_problem(path, sqlite3_errcode(c.get()), c.error_message());
        return std::nullopt;
    }
    c.set_busy_timeout(kBusyTimeoutMs);
    Statement s;
    // The spliced name comes only from table_name, so it is always one of three fixed names.
    if (!c.prepare(QStringLiteral("SELECT * FROM %1 ORDER BY id;").arg(table_name(t)), s)) {
        // A table the file lacks holds no rows.
        if (c.error_message().startsWith(QLatin1String("no such table"))) return out;
        *error = engine_problem(path, sqlite3_extended_errcode(c.get()), c.error_message());
        return std::nullopt;
    }
    out.present = true;
    const int width = int(table_columns(t).size());
    // A file's table may have fewer columns than the program's layout, or more. Only the shared
    // leading columns are read, and the rest of each row stays nullopt.
    const int have = qMin(s.column_count(), width);
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        Row row(width);
        // NULL stays nullopt; any other type is taken as its text.
        for (int i = 0; i < have; ++i)
            if (sqlite3_column_type(s.get(), i) != SQLITE_NULL) row[i] = s.column_text(i);
        // The id text is read as a number for the key, and a text that is not a number gives 0.
        // Rows whose ids read as the same number keep the last one read.
        out.rows.insert(row[0].value_or(QString()).toLongLong(), row);
    }
    if (rc != SQLITE_DONE) {
        *error = engine_problem(path, rc, c.error_message());
        return std::nullopt;
    }
    return out;
}

QString raw_key(Table t, qint64 item, const QString& field) {
    // Example: field Nome of recipe 5 gives "Recipes/5/Nome".
    return table_name(t) + u'/' + QString::number(item) + u'/' + field;
}

std::optional<QMap<QString, KeptRaw>> read_raw_values(const QString& path, QString* error) {
    QMap<QString, KeptRaw> out;
    // As in read_table, a zero-byte file has no raw values and is never opened.
    if (QFileInfo(path).size() == 0) return out;
    Connection c;
    if (!c.open(path, SQLITE_OPEN_READONLY)) {
        *error = engine_problem(path, sqlite3_errcode(c.get()), c.error_message());
        return std::nullopt;
    }
    c.set_busy_timeout(kBusyTimeoutMs);
    Statement s;
    if (!c.prepare(QStringLiteral("SELECT kind, item, field, value, shown FROM RawValues;"), s)) {
        // A file that keeps no raw values (made before them, or by another program).
        if (c.error_message().startsWith(QLatin1String("no such table"))) return out;
        *error = engine_problem(path, sqlite3_extended_errcode(c.get()), c.error_message());
        return std::nullopt;
    }
    int rc;
    // The item text goes through toLongLong and back so the key matches raw_key, which prints the
    // number. The value is parsed with toInt, and a non-number gives 0.
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW)
        out.insert(s.column_text(0) + u'/' + QString::number(s.column_text(1).toLongLong()) + u'/' +
                       s.column_text(2),
                   KeptRaw{s.column_text(3).toInt(), s.column_text(4)});
    if (rc != SQLITE_DONE) {
        *error = engine_problem(path, rc, c.error_message());
        return std::nullopt;
    }
    return out;
}

std::optional<QString> snapshot_data_set(const QString& path, const QString& folder, QString* error) {
    // The copy always has the fixed name source.db in the folder. An older copy is removed first,
    // because VACUUM INTO will not write over an existing non-empty file.
    const QString copy = QDir(folder).filePath(QStringLiteral("source.db"));
    QFile::remove(copy);
    // An empty source gives an empty copy without involving the engine, matching the rule that a
    // zero-byte file is a new data set.
    if (QFileInfo(path).size() == 0) {
        QFile empty(copy);
        if (!empty.open(QIODevice::WriteOnly)) {
            *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(copy), empty.errorString());
            return std::nullopt;
        }
        return copy;
    }
    Connection c;
    if (!c.open(path, SQLITE_OPEN_READONLY)) {
        *error = engine_problem(path, sqlite3_errcode(c.get()), c.error_message());
        return std::nullopt;
    }
    c.set_busy_timeout(kBusyTimeoutMs);
    Statement check;
    // quick_check reads the file's pages before anything is copied, so a damaged file is refused
    // rather than copied.
    if (!c.prepare(QStringLiteral("PRAGMA quick_check;"), check)) {
        *error = engine_problem(path, c.error_code(), c.error_message());
        return std::nullopt;
    }
    const int rc = sqlite3_step(check.get());
    // A healthy file answers with a single row "ok"; any other first row describes the damage and
    // goes into the message.
    if (rc != SQLITE_ROW || check.column_text(0) != QLatin1String("ok")) {
        *error = rc == SQLITE_ROW ? QStringLiteral("%1 is damaged (%2)").arg(QDir::toNativeSeparators(path), check.column_text(0))
                                  : engine_problem(path, rc, c.error_message());
        return std::nullopt;
    }
    // Resetting ends the check statement, which would otherwise still be in progress when VACUUM
    // runs; SQLite refuses VACUUM while other statements are running.
    check.reset();
    Statement vacuum;
    const QByteArray target = copy.toUtf8();
    // The target path is bound as a parameter, so every character of it reaches the engine as
    // text.
    if (!c.prepare(QStringLiteral("VACUUM INTO ?;"), vacuum) ||
        sqlite3_bind_text(vacuum.get(), 1, target.constData(), int(target.size()), SQLITE_TRANSIENT) != SQLITE_OK ||
        sqlite3_step(vacuum.get()) != SQLITE_DONE) {
        *error = engine_problem(path, c.error_code(), c.error_message());
        // A partial copy left by a failed VACUUM is removed, so no later load finds it.
        QFile::remove(copy);
        return std::nullopt;
    }
    return copy;
}

void migrate_data_set(Database& db, const QString& path) {
    // The migrations work on the file a working copy names; this one only carries the name.
    Workspace scratch;
    scratch.filename = path;
    // Both migrations run after the reading connection is pointed at path and before it is closed,
    // activities first, then parameters.
    db.replace_reading_connection(path);
    migrate_activity_table(db, scratch);
    migrate_parameter_table(db, scratch);
    db.close_reading_connection();
}

bool save_data_set(Database& db, const Workspace& ws, const Kinds& kinds, const QString& path, QString* error) {
    // Recorded before anything is written, so a failure removes only a file this call made.
    const bool created = !QFileInfo::exists(path);
    // Only an existing non-empty file has a layout to migrate; a new or zero-byte file gets fresh
    // tables below.
    if (!created && QFileInfo(path).size() > 0) migrate_data_set(db, path);
    bool ok = false;
    QString failed;
    {
        // The braces end the WholeSave before the cleanup below runs, so it no longer exists when
        // a created file is removed.
        WholeSave save(db, path);
        if (save.started()) {
            // && stops at the first failed statement, and every later step checks ok, so nothing
            // more is tried after a failure.
            ok = save.row([](Connection& c) { return c.exec(create_activity_statement()); }) &&
                 save.row([](Connection& c) { return c.exec(create_recipe_statement()); }) &&
                 save.row([](Connection& c) { return c.exec(create_parameter_statement()); });
            if (!ok) failed = QStringLiteral("its tables could not be created");
            if (ok && kinds.activities) {
                const int last = ws.activity_count();
                // Rows 1 to the workspace count are saved in order, stopping at the first that
                // fails, and failed names that row.
                for (int n = 1; ok && n <= last; ++n) {
                    ok = save.row([&](Connection& c) { return save_activity(c, ws, n); });
                    if (!ok) failed = QStringLiteral("activity %1 could not be saved").arg(n);
                }
                // Rows past the working copy are deleted; with 12 activities in the workspace,
                // activity 13 onward goes. At kMaxActivities nothing lies beyond, so no delete is
                // needed.
                if (ok && last < kMaxActivities) ok = save.row([&](Connection& c) { return delete_activities_from(c, last + 1); });
            }
            if (ok && kinds.recipes) {
                const int last = ws.recipe_count();
                for (int i = 1; ok && i <= last; ++i) {
                    ok = save.row([&](Connection& c) { return save_recipe(c, ws, i); });
                    if (!ok) failed = QStringLiteral("recipe %1 could not be saved").arg(i);
                }
                if (ok && last < kMaxRecipes) ok = save.row([&](Connection& c) { return delete_recipes_from(c, last + 1); });
            }
            if (ok && kinds.parameters) {
                ok = save.row([&](Connection& c) { return save_parameters(c, ws); });
                if (!ok) failed = QStringLiteral("the parameters could not be saved");
            }
            if (ok) {
                // Nothing reaches the file unless the commit succeeds; the engine's message says
                // why it did not.
                ok = save.commit();
                if (!ok) failed = QStringLiteral("the changes could not be committed: ") + save.engine_message();
            }
        } else {
            // The save never started, so the engine's message is the whole reason.
            failed = save.engine_message();
        }
    }
    // The message always names the path and says nothing was written; "the save failed" stands in
    // only when no step recorded a reason.
    if (!ok) {
        if (created) QFile::remove(path);
        *error = QStringLiteral("%1: nothing written, %2").arg(QDir::toNativeSeparators(path),
                                                                failed.isEmpty() ? QStringLiteral("the save failed") : failed);
    }
    return ok;
}

} // namespace mixora::cli
