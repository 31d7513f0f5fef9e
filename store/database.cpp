/*
 * Reads, writes and checks the data-set file through SQLite. The reading connection opens the file
 * on its first prepare, stays open, and tries a busy or locked prepare or step again after a short
 * pause. Each write goes through a WriteConnection whose ok flag keeps the first failure, so later
 * statements are skipped and the final close reports it. The store helpers build statement text
 * (quoted literals, a DELETE before each REPLACE) and run it either on a whole save's connection
 * or in a transaction of its own that also records history. Failures are sorted by SQLite result
 * code into causes for the log.
 */
#include "database.h"

#include "event_log.h"
#include "history_recorder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace mixora {

bool ReadingConnection::ensure_open() {
    // Opened once and kept: later calls return here at once.
    if (connection_.is_open()) return true;
    if (filename_.isEmpty()) return false; // the engine would open a private temporary file
    // Never creates the file: a missing file is a failed read, not a new empty data set.
    return connection_.open(filename_, SQLITE_OPEN_READWRITE);
}

bool ReadingConnection::prepare(const QString& sql, Statement& out) {
    out.reset();
    if (!ensure_open()) return false;
    // kReadAttempts is 8 and kReadRetryPauseMs is 10. A file held busy is waited out through seven
    // pauses of 10 ms, about 70 ms in all, before the eighth failure is returned.
    for (int attempt = 1;; ++attempt) {
        if (connection_.prepare(sql, out)) return true;
        // The low byte is the primary result code, so an extended busy or locked code counts as
        // busy or locked too.
        const int rc = sqlite3_errcode(connection_.get()) & 0xFF;
        if ((rc != SQLITE_BUSY && rc != SQLITE_LOCKED) || attempt >= kReadAttempts) return false;
        QThread::msleep(kReadRetryPauseMs);
    }
}

int ReadingConnection::step(Statement& stmt) {
    // An empty statement, for instance after a prepare that failed and reset it, is reported as
    // misuse and never handed to the engine.
    if (!stmt) return SQLITE_MISUSE;
    for (int attempt = 1;; ++attempt) {
        const int rc = sqlite3_step(stmt.get());
        if (rc == SQLITE_ROW || rc == SQLITE_DONE) return rc;
        const int primary = rc & 0xFF;
        // Any other error returns at once with its full code, so callers compare the result with
        // SQLITE_ROW or SQLITE_DONE, not with the primary code.
        if ((primary != SQLITE_BUSY && primary != SQLITE_LOCKED) || attempt >= kReadAttempts) return rc;
        QThread::msleep(kReadRetryPauseMs);
    }
}

WriteConnection::WriteConnection(const QString& filename) {
    // ok_ is false if the file cannot be opened or created, or if the busy timeout cannot be set.
    // Every later exec then does nothing.
    ok_ = connection_.open(filename, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) &&
          connection_.set_busy_timeout(kBusyTimeoutMs);
}

bool WriteConnection::exec(const QString& text) {
    // The && short-circuits: after the first failure no statement reaches the engine, so a COMMIT
    // that follows a failed statement is never run.
    ok_ = ok_ && connection_.exec(text);
    return ok_;
}

bool WriteConnection::finish() {
    // The connection is closed even after a failure, so the file is let go. A close that fails on
    // its own still makes the operation fail.
    const bool closed = connection_.close();
    ok_ = ok_ && closed;
    return ok_;
}

ReadingConnection& Database::FDatabase() {
    // Made with an empty name when no file was set. ensure_open then refuses, so every prepare
    // fails.
    if (!reading_) reading_ = std::make_unique<ReadingConnection>(QString());
    return *reading_;
}

void Database::replace_reading_connection(const QString& filename) {
    // The old connection and its open file are dropped here. The new one opens at its first
    // prepare.
    reading_ = std::make_unique<ReadingConnection>(filename);
}

void Database::close_reading_connection() { reading_.reset(); }

void log_database(const QString& line) {
    QString failure;
    if (Log(line, &failure)) return;
    // Log reports through `failure` why it could not take the line. The outcome of this second
    // call is not checked.
    Log(QStringLiteral("Database: Errore - ") + failure);
}

FileFailure file_failure(int sqlite_code) {
    // Masked to the primary code, so an extended code such as SQLITE_IOERR_WRITE falls into the
    // same class as SQLITE_IOERR.
    switch (sqlite_code & 0xFF) {
    case SQLITE_OK: return FileFailure::None;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN: return FileFailure::ReadOnly;
    case SQLITE_FULL: return FileFailure::DiskFull;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_IOERR: return FileFailure::Damaged;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return FileFailure::InUse;
    default: return FileFailure::Other;
    }
}

QString file_failure_cause(FileFailure failure) {
    switch (failure) {
    case FileFailure::None: return {};
    case FileFailure::ReadOnly: return QStringLiteral("read-only file");
    case FileFailure::DiskFull: return QStringLiteral("disk full");
    case FileFailure::Damaged: return QStringLiteral("damaged file");
    case FileFailure::InUse: return QStringLiteral("file in use");
    case FileFailure::Other: break;
    }
    return QStringLiteral("error");
}

bool is_data_set_file(const QString& filename) {
    const QFileInfo info(filename);
    // An absent or empty file can still become a new data set.
    if (!info.exists()) return true;
    if (!info.isFile()) return false;
    if (info.size() == 0) return true;
    QFile file(filename);
    if (!file.open(QIODevice::ReadOnly)) return true; // unreadable: the stores say so when they fail
    static const QByteArray kHeader("SQLite format 3", 16); // the terminating NUL included
    // A file shorter than 16 bytes reads fewer bytes and fails this comparison.
    if (file.read(kHeader.size()) != kHeader) return false;
    file.close();
    Connection c;
    if (!c.open(filename, SQLITE_OPEN_READONLY)) return false;
    Statement check;
    // quick_check returns a single row "ok" for a sound file, and otherwise one row per problem
    // found.
    if (!c.prepare(QStringLiteral("PRAGMA quick_check;"), check)) return false;
    int rc;
    QStringList problems;
    while ((rc = sqlite3_step(check.get())) == SQLITE_ROW) problems << check.column_text(0);
    // A file another program holds locked is sound as far as can be told now.
    if (rc != SQLITE_DONE) return file_failure(rc) == FileFailure::InUse;
    return problems == QStringList{QStringLiteral("ok")};
}

int log_duplicate_ids(Database& db, const char* table) {
    Statement stmt;
    const QString sql = QStringLiteral("SELECT id FROM %1 GROUP BY id HAVING count(*) > 1 ORDER BY id;")
                            .arg(QLatin1String(table));
    // Prepare and step both go through the shared reading connection, with its busy retries.
    if (!db.FDatabase().prepare(sql, stmt)) return 0; // no table: nothing to say here
    QStringList ids;
    while (db.FDatabase().step(stmt) == SQLITE_ROW) ids << stmt.column_text(0);
    if (!ids.isEmpty())
        log_database(QStringLiteral("Database: %1 holds more than one row for id %2; the first is used")
                         .arg(QLatin1String(table), ids.join(QStringLiteral(", "))));
    return int(ids.size());
}

QString replacing_row(const char* table, int id, const QString& replace) {
    // For example, ("Activity", 3, r) gives "DELETE FROM Activity WHERE id = 3;", then CR LF, then
    // r.
    return QStringLiteral("DELETE FROM %1 WHERE id = %2;").arg(QLatin1String(table)).arg(id) + QLatin1String("\r\n") +
           replace;
}

bool folder_exists(const QString& filename) {
    if (filename.isEmpty()) return false;
    // A bare file name has "." as its path, so it is checked against the current folder.
    return QFileInfo(QFileInfo(filename).path()).isDir();
}

QString quoted(const QString& text) {
    QString out = text;
    out.remove(QChar(0));
    out.replace(u'\'', QStringLiteral("''"));
    // For example, O'Brien becomes 'O''Brien'.
    return u'\'' + out + u'\'';
}

bool exec_store_statement(Connection& w, const std::optional<QString>& statement, const QString& failure_line) {
    if (!statement) {
        log_database(failure_line);
        return false;
    }
    if (w.exec(*statement)) return true;
    // Read-only, full, damaged or busy files are left to the whole save, which reports them once.
    if (file_failure(w.error_code()) == FileFailure::Other) log_database(failure_line);
    return false;
}

bool exec_store_statement(Database& db, const QString& filename, const std::optional<QString>& statement,
                          const QString& failure_line) {
    if (!statement) {
        log_database(failure_line);
        return false;
    }
    WriteConnection w(filename);
    // One transaction: a statement of several parts reaches the file whole or not at all, with
    // the history of what it changed.
    if (w.exec(QStringLiteral("BEGIN IMMEDIATE;"))) {
        // Made only once the transaction is open, and asked to record only after the statement
        // succeeded.
        HistoryRecorder history(db.history, w.connection(), filename);
        if (w.exec(*statement)) history.record(w.connection());
    }
    // Skipped by exec once anything has failed, so a failed statement and its history are never
    // committed.
    w.exec(QStringLiteral("COMMIT;"));
    if (w.finish()) return true;
    log_database(failure_line);
    return false;
}

} // namespace mixora
