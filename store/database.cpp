#include "database.h"

#include "event_log.h"
#include "front.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

namespace mixora {

bool ReadingConnection::ensure_open() {
    if (connection_.is_open()) return true;
    if (filename_.isEmpty()) return false; // the engine would open a private temporary file
    // Never creates the file: a missing file is a failed read, not a new empty data set.
    return connection_.open(filename_, SQLITE_OPEN_READWRITE);
}

bool ReadingConnection::prepare(const QString& sql, Statement& out) {
    out.reset();
    if (!ensure_open()) return false;
    for (int attempt = 1;; ++attempt) {
        if (connection_.prepare(sql, out)) return true;
        const int rc = sqlite3_errcode(connection_.get()) & 0xFF;
        if ((rc != SQLITE_BUSY && rc != SQLITE_LOCKED) || attempt >= kReadAttempts) return false;
        QThread::msleep(kReadRetryPauseMs);
    }
}

int ReadingConnection::step(Statement& stmt) {
    if (!stmt) return SQLITE_MISUSE;
    for (int attempt = 1;; ++attempt) {
        const int rc = sqlite3_step(stmt.get());
        if (rc == SQLITE_ROW || rc == SQLITE_DONE) return rc;
        const int primary = rc & 0xFF;
        if ((primary != SQLITE_BUSY && primary != SQLITE_LOCKED) || attempt >= kReadAttempts) return rc;
        QThread::msleep(kReadRetryPauseMs);
    }
}

WriteConnection::WriteConnection(const QString& filename) {
    ok_ = connection_.open(filename, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) &&
          connection_.set_busy_timeout(kBusyTimeoutMs);
}

bool WriteConnection::exec(const QString& text) {
    ok_ = ok_ && connection_.exec(text);
    return ok_;
}

bool WriteConnection::finish() {
    const bool closed = connection_.close();
    ok_ = ok_ && closed;
    return ok_;
}

Database::Database(Front* front) : front_(front) {}

ReadingConnection& Database::FDatabase() {
    if (!reading_) reading_ = std::make_unique<ReadingConnection>(QString());
    return *reading_;
}

void Database::replace_reading_connection(const QString& filename) {
    reading_ = std::make_unique<ReadingConnection>(filename);
}

void Database::close_reading_connection() { reading_.reset(); }

void Database::process_events() const {
    if (front_) front_->processEvents();
}

void log_database(const QString& line) {
    QString failure;
    if (Log(line, &failure)) return;
    Log(QStringLiteral("Database: Errore - ") + failure);
}

bool folder_exists(const QString& filename) {
    if (filename.isEmpty()) return false;
    return QFileInfo(QFileInfo(filename).path()).isDir();
}

QString quoted(const QString& text) {
    QString out = text;
    out.remove(QChar(0));
    out.replace(u'\'', QStringLiteral("''"));
    return u'\'' + out + u'\'';
}

bool exec_store_statement(Connection& w, const std::optional<QString>& statement, const QString& failure_line) {
    const bool ok = statement && w.exec(*statement);
    if (!ok) log_database(failure_line);
    return ok;
}

bool exec_store_statement(const QString& filename, const std::optional<QString>& statement,
                          const QString& failure_line) {
    if (!statement) {
        log_database(failure_line);
        return false;
    }
    WriteConnection w(filename);
    w.exec(*statement);
    if (w.finish()) return true;
    log_database(failure_line);
    return false;
}

} // namespace mixora
