/*
 * Keeps a hash-chained history of changes inside the data-set file. append_history numbers each
 * entry after the last one stored and links it to the hash of the entry before it. It hashes each
 * entry with SHA-256 and writes one HistorySave row for each run of entries that share who, when
 * and where, plus one History row per entry, all under a savepoint. read_history joins both tables
 * back into whole entries in sequence order, and verify_history recomputes the chain from sequence
 * 1 to find the first missing or altered entry. Appending and reading stop with a description of
 * the layout if either table's columns differ from the expected lists.
 */
#include "history.h"

#include "sqlite_handle.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QStringList>
#include <utility>

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <unistd.h>
#endif

namespace mixora {
namespace {

// The entry's texts in column order, seq and hash left out.
QStringList content_of(const HistoryEntry& e) {
    // These are the texts between seq and hash in history_columns(), in the same order, which
    // history_values relies on.
    return {e.kind, e.time_utc, e.utc_offset, e.user,      e.program,    e.version, e.source,
            e.item, e.field,    e.old_value,  e.new_value, e.instrument, e.result};
}

} // namespace

const QStringList& history_columns() {
    // There are 15 names: seq, the thirteen content texts and hash. select_statement returns its
    // columns in this order.
    static const QStringList columns = {
        QStringLiteral("seq"),        QStringLiteral("kind"),      QStringLiteral("time_utc"),
        QStringLiteral("utc_offset"), QStringLiteral("user"),      QStringLiteral("program"),
        QStringLiteral("version"),    QStringLiteral("source"),    QStringLiteral("item"),
        QStringLiteral("field"),      QStringLiteral("old_value"), QStringLiteral("new_value"),
        QStringLiteral("instrument"), QStringLiteral("result"),    QStringLiteral("hash")};
    return columns;
}

QStringList history_values(const HistoryEntry& e) {
    QStringList values{QString::number(e.seq)};
    // One text per name of history_columns(), with seq as decimal text.
    values << content_of(e) << e.hash;
    return values;
}

namespace {

// What is stored: one row of HistorySave per save or write (who, when, from where) and one row
// of History per entry, naming its save.
const QStringList& save_columns() {
    // save comes first, so create_statement makes it the INTEGER PRIMARY KEY. The insert leaves it
    // out and SQLite assigns it.
    static const QStringList columns = {QStringLiteral("save"),       QStringLiteral("time_utc"),
                                        QStringLiteral("utc_offset"), QStringLiteral("user"),
                                        QStringLiteral("program"),    QStringLiteral("version"),
                                        QStringLiteral("source")};
    return columns;
}

const QStringList& entry_columns() {
    // seq comes first and becomes the primary key. save holds the number of the entry's
    // HistorySave row.
    static const QStringList columns = {QStringLiteral("seq"),       QStringLiteral("save"),
                                        QStringLiteral("kind"),      QStringLiteral("item"),
                                        QStringLiteral("field"),     QStringLiteral("old_value"),
                                        QStringLiteral("new_value"), QStringLiteral("instrument"),
                                        QStringLiteral("result"),    QStringLiteral("hash")};
    return columns;
}

QString create_statement(const char* table, const QStringList& columns) {
    QStringList parts;
    for (const QString& c : columns)
        parts << c + (&c == &columns.first()       ? QStringLiteral(" INTEGER PRIMARY KEY")
                      : c == QLatin1String("save") ? QStringLiteral(" INTEGER")
                                                   : QStringLiteral(" TEXT"));
    // IF NOT EXISTS leaves an existing table as it is; layout_problem checks its columns
    // afterwards.
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2);").arg(QLatin1String(table), parts.join(u','));
}

// Each entry with its save's texts, in the order of history_columns().
QString select_statement() {
    // The LEFT JOIN keeps an entry whose save row is missing, with its save columns NULL.
    return QStringLiteral(
               "SELECT h.seq, h.kind, s.time_utc, s.utc_offset, s.user, s.program, s.version, s.source, "
               "h.item, h.field, h.old_value, h.new_value, h.instrument, h.result, h.hash FROM %1 h "
               "LEFT JOIN %2 s ON s.save = h.save ORDER BY h.seq;")
        .arg(QLatin1String(kHistoryTable), QLatin1String(kHistorySaveTable));
}

HistoryEntry entry_from(const Statement& s) {
    HistoryEntry e;
    e.seq = sqlite3_column_int64(s.get(), 0);
    QString* texts[] = {&e.kind,      &e.time_utc,   &e.utc_offset, &e.user,  &e.program,
                        &e.version,   &e.source,     &e.item,       &e.field, &e.old_value,
                        &e.new_value, &e.instrument, &e.result,     &e.hash};
    // Columns 1 to 14 fill the texts in the SELECT's order, from kind through hash.
    for (int i = 0; i < 14; ++i)
        *texts[i] = s.column_text(i + 1);
    return e;
}

// The table's column names, empty when it has none.
QStringList columns_of(Connection& c, const char* table) {
    QStringList names;
    Statement s;
    // table_info gives one row per column in declared order, with the name in column 1. A missing
    // table gives no rows and so an empty list.
    if (!c.prepare(QStringLiteral("PRAGMA table_info(%1);").arg(QLatin1String(table)), s)) return names;
    while (sqlite3_step(s.get()) == SQLITE_ROW)
        names << s.column_text(1);
    return names;
}

QString layout_problem(Connection& c) {
    for (const auto& [table, columns] :
         {std::pair{kHistoryTable, &entry_columns()}, std::pair{kHistorySaveTable, &save_columns()}}) {
        const QStringList found = columns_of(c, table);
        // The comparison is exact: a missing, extra or reordered column is a problem.
        if (found != *columns)
            return QStringLiteral("the table %1 has columns (%2) instead of (%3)")
                .arg(QLatin1String(table), found.join(QStringLiteral(", ")),
                     columns->join(QStringLiteral(", ")));
    }
    return {};
}

bool same_save(const HistoryEntry& a, const HistoryEntry& b) {
    // Only the stamp texts are compared, so consecutive entries from one save share a single
    // HistorySave row.
    return a.time_utc == b.time_utc && a.utc_offset == b.utc_offset && a.user == b.user &&
           a.program == b.program && a.version == b.version && a.source == b.source;
}

void bind_texts(Statement& s, int first, const QStringList& texts) {
    for (int i = 0; i < texts.size(); ++i) {
        const QByteArray utf8 = texts[i].toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because utf8 is destroyed
        // at the end of each pass.
        sqlite3_bind_text(s.get(), first + i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
}

QString utc_offset_text(int seconds) {
    const QChar sign = seconds < 0 ? u'-' : u'+';
    // Leftover seconds are dropped. For example, 3600 gives "+01:00" and -16200 gives 270 minutes,
    // "-04:30".
    const int minutes = qAbs(seconds) / 60;
    return QStringLiteral("%1%2:%3")
        .arg(sign)
        .arg(minutes / 60, 2, 10, QChar(u'0'))
        .arg(minutes % 60, 2, 10, QChar(u'0'));
}

} // namespace

QString os_user() {
#ifdef Q_OS_UNIX
    // On Unix the effective user's account name is used first, then the environment variables in
    // order, then "unknown".
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name && *pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
#endif
    for (const char* name : {"USER", "USERNAME", "LOGNAME"}) {
        const QString v = qEnvironmentVariable(name);
        if (!v.isEmpty()) return v;
    }
    return QStringLiteral("unknown");
}

HistoryEntry history_stamp(const QString& source) {
    const QDateTime now = QDateTime::currentDateTime();
    HistoryEntry e;
    e.time_utc = now.toUTC().toString(Qt::ISODateWithMs);
    e.utc_offset = utc_offset_text(now.offsetFromUtc());
    // Looked up once per run of the program.
    static const QString user = os_user();
    e.user = user;
    e.program = QCoreApplication::applicationName();
    if (e.program.isEmpty()) e.program = QStringLiteral("mixora");
    e.version = QStringLiteral(MIXORA_VERSION);
    e.source = source;
    return e;
}

QString history_hash(const HistoryEntry& e) {
    // Each text with its length before it, so that no two contents run together the same way.
    // The hash of the entry before it is not stored with it: it is that entry's own.
    QByteArray content;
    content.reserve(256);
    const auto add = [&content](const QByteArray& bytes) {
        // Each text is added as its length, a colon, the bytes and a semicolon. "ab"+"c" gives
        // "2:ab;1:c;" while "a"+"bc" gives "1:a;2:bc;".
        content.append(QByteArray::number(bytes.size())).append(':').append(bytes).append(';');
    };
    add(QByteArray::number(e.seq));
    // prev_hash comes last, so changing any entry changes the hash of every entry after it.
    for (const QString* t :
         {&e.kind, &e.time_utc, &e.utc_offset, &e.user, &e.program, &e.version, &e.source, &e.item, &e.field,
          &e.old_value, &e.new_value, &e.instrument, &e.result, &e.prev_hash})
        add(t->toUtf8());
    // Sent as 64 lowercase hex characters.
    return QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
}

bool append_history(Connection& c, QVector<HistoryEntry>& entries, QString* problem) {
    if (entries.isEmpty()) return true;
    // The savepoint nests inside the caller's transaction, so a failure undoes only the history
    // rows.
    if (!c.exec(QStringLiteral("SAVEPOINT history;"))) {
        *problem = c.error_message();
        return false;
    }
    const auto fail = [&](const QString& why) {
        *problem = why;
        // Rolling back to the savepoint and then releasing it leaves the caller's transaction open
        // and unchanged.
        c.exec(QStringLiteral("ROLLBACK TO history;"));
        c.exec(QStringLiteral("RELEASE history;"));
        return false;
    };
    if (!c.exec(create_statement(kHistorySaveTable, save_columns())) ||
        !c.exec(create_statement(kHistoryTable, entry_columns())))
        return fail(c.error_message());
    if (const QString layout = layout_problem(c); !layout.isEmpty()) return fail(layout);

    // An empty table leaves seq 0 and an empty prev, so the first entry gets seq 1 and an empty
    // prev_hash, which is what verify_history expects.
    qint64 last = 0;
    QString prev;
    {
        Statement s;
        if (!c.prepare(QStringLiteral("SELECT seq, hash FROM %1 ORDER BY seq DESC LIMIT 1;")
                           .arg(QLatin1String(kHistoryTable)),
                       s))
            return fail(c.error_message());
        const int rc = sqlite3_step(s.get());
        if (rc == SQLITE_ROW) {
            last = sqlite3_column_int64(s.get(), 0);
            prev = s.column_text(1);
        } else if (rc != SQLITE_DONE) {
            return fail(c.error_message());
        }
    }
    const auto insert_into = [](const char* table, const QStringList& columns) {
        return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3);")
            .arg(QLatin1String(table), columns.join(u','),
                 QStringList(columns.size(), QStringLiteral("?")).join(u','));
    };
    Statement save_row, entry_row;
    if (!c.prepare(insert_into(kHistorySaveTable, save_columns().mid(1)), save_row) ||
        !c.prepare(insert_into(kHistoryTable, entry_columns()), entry_row))
        return fail(c.error_message());
    qint64 save = 0;
    const HistoryEntry* stamped = nullptr;
    for (HistoryEntry& e : entries) {
        // A new save row starts whenever the stamp differs from the entry that opened the current
        // one. For example, entries stamped A, A, B, A make three save rows.
        if (!stamped || !same_save(*stamped, e)) {
            sqlite3_reset(save_row.get());
            bind_texts(save_row, 1, {e.time_utc, e.utc_offset, e.user, e.program, e.version, e.source});
            if (sqlite3_step(save_row.get()) != SQLITE_DONE) return fail(c.error_message());
            // The number SQLite gave the save row links the following entries to it.
            save = sqlite3_last_insert_rowid(c.get());
            stamped = &e;
        }
        // The caller's entries get back their seq, prev_hash and hash.
        e.seq = ++last;
        e.prev_hash = prev;
        e.hash = history_hash(e);
        prev = e.hash;
        sqlite3_reset(entry_row.get());
        sqlite3_bind_int64(entry_row.get(), 1, e.seq);
        sqlite3_bind_int64(entry_row.get(), 2, save);
        bind_texts(entry_row, 3,
                   {e.kind, e.item, e.field, e.old_value, e.new_value, e.instrument, e.result, e.hash});
        if (sqlite3_step(entry_row.get()) != SQLITE_DONE) return fail(c.error_message());
    }
    save_row.reset();
    entry_row.reset();
    if (!c.exec(QStringLiteral("RELEASE history;"))) return fail(c.error_message());
    return true;
}

bool append_history(const QString& filename, QVector<HistoryEntry>& entries, QString* problem) {
    Connection c;
    // Opened without CREATE: the history goes only into an existing file.
    if (!c.open(filename, SQLITE_OPEN_READWRITE)) {
        *problem = QStringLiteral("the file cannot be opened for writing");
        return false;
    }
    c.set_busy_timeout(3000);
    if (!c.exec(QStringLiteral("BEGIN IMMEDIATE;"))) {
        *problem = c.error_message();
        return false;
    }
    const bool ok = append_history(c, entries, problem);
    // If append_history failed, *problem is already set. If COMMIT failed, its message is used.
    if (!ok || !c.exec(QStringLiteral("COMMIT;"))) {
        if (ok) *problem = c.error_message();
        c.exec(QStringLiteral("ROLLBACK;"));
        c.close();
        return false;
    }
    // The close result decides success, since the commit is only complete once the close succeeds.
    return c.close();
}

namespace {

// Returns false only when the query cannot run; otherwise *present tells whether the table exists.
bool history_table_present(Connection& c, bool* present) {
    Statement s;
    if (!c.prepare(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = '%1';")
                       .arg(QLatin1String(kHistoryTable)),
                   s) ||
        sqlite3_step(s.get()) != SQLITE_ROW)
        return false;
    *present = sqlite3_column_int(s.get(), 0) > 0;
    return true;
}

} // namespace

bool keeps_history(const QString& filename) {
    Connection c;
    if (!c.open(filename, SQLITE_OPEN_READONLY)) return false;
    c.set_busy_timeout(3000);
    bool present = false;
    return history_table_present(c, &present) && present;
}

std::optional<HistoryRead> read_history(const QString& filename, QString* error) {
    Connection c;
    if (!c.open(filename, SQLITE_OPEN_READONLY)) {
        *error = QStringLiteral("%1 cannot be opened").arg(filename);
        return std::nullopt;
    }
    c.set_busy_timeout(3000);
    HistoryRead read;
    if (!history_table_present(c, &read.present)) {
        *error = QStringLiteral("%1 is not a data-set file: %2").arg(filename, c.error_message());
        return std::nullopt;
    }
    // A file without history is read as present == false, not as an error.
    if (!read.present) return read;
    read.problem = layout_problem(c);
    if (!read.problem.isEmpty()) return read;
    Statement s;
    if (!c.prepare(select_statement(), s)) {
        read.problem = c.error_message();
        return read;
    }
    int rc;
    QString prev;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        read.entries << entry_from(s);
        // prev_hash is not stored, so it is rebuilt from the stored hash of the row before.
        read.entries.last().prev_hash = prev;
        prev = read.entries.last().hash;
    }
    if (rc != SQLITE_DONE) {
        read.problem = c.error_message();
        // After a read error no partial chain is returned.
        read.entries.clear();
    }
    return read;
}

ChainCheck verify_history(const QVector<HistoryEntry>& entries) {
    ChainCheck check;
    QString prev;
    qint64 expected = 1;
    // Taken by copy, so prev_hash can be set without changing the caller's list. It comes from the
    // stored hash of the entry before.
    for (HistoryEntry e : entries) {
        QString why;
        e.prev_hash = prev;
        // Numbers must run 1, 2, 3 and so on. For example, 1, 2, 4 stops at 4 with "(3 expected)".
        if (e.seq != expected)
            why = QStringLiteral("entries are missing before it (%1 expected)").arg(expected);
        else if (history_hash(e) != e.hash)
            why = QStringLiteral(
                "its content does not match its hash (changed after it was written, or an entry "
                "before it was changed or put in)");
        if (!why.isEmpty()) {
            check.whole = false;
            check.first_bad = e.seq;
            check.why = why;
            return check;
        }
        prev = e.hash;
        expected = e.seq + 1;
    }
    return check;
}

QString take_history_problem(HistoryContext& context) {
    // Each file's problem is returned once; told remembers the files already reported.
    if (context.problem.isEmpty() || context.told.contains(context.problem_file)) return {};
    context.told.insert(context.problem_file);
    return context.problem;
}

} // namespace mixora
