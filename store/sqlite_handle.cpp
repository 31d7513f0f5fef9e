/*
 * Owning wrappers for a SQLite connection and one prepared statement: Statement finalises its
 * handle on reset, move-assignment and destruction, and Connection closes its own in close() and
 * on destruction. prepare hands one compiled statement to a caller's Statement. exec compiles each
 * statement of a text from the tail the engine returns, steps it until done, and lets a scoped
 * Statement finalise it before the next.
 */
#include "sqlite_handle.h"

namespace mixora {

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        // reset finalises the statement held here before adopting the other's, so the old handle
        // is not leaked; the self-check keeps a self-move from finalising the handle being kept.
        reset(other.stmt_);
        other.stmt_ = nullptr;
    }
    return *this;
}

void Statement::reset(sqlite3_stmt* stmt) {
    if (stmt_) sqlite3_finalize(stmt_);
    stmt_ = stmt;
}

QString Statement::column_text(int i) const {
    if (!stmt_ || i < 0 || i >= sqlite3_column_count(stmt_)) return {};
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
    if (!text) return {};
    return QString::fromUtf8(text, sqlite3_column_bytes(stmt_, i));
}

bool Connection::open(const QString& path, int flags) {
    close();
    sqlite3_initialize();
    const QByteArray utf8 = path.toUtf8();
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(utf8.constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close(db); // a handle is returned even when the open fails
        return false;
    }
    db_ = db;
    return true;
}

bool Connection::close() {
    if (!db_) return true;
    const int rc = sqlite3_close(db_);
    // The plain close refuses while statements are still unfinalised; close_v2 then defers the
    // release, so db_ is dropped either way and the false return still reports the refusal.
    if (rc != SQLITE_OK) sqlite3_close_v2(db_);
    db_ = nullptr;
    return rc == SQLITE_OK;
}

bool Connection::set_busy_timeout(int ms) {
    return db_ && sqlite3_busy_timeout(db_, ms) == SQLITE_OK;
}

bool Connection::prepare(const QString& sql, Statement& out) {
    out.reset();
    if (!db_) return false;
    const QByteArray utf8 = sql.toUtf8();
    if (utf8.contains('\0')) return false;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, utf8.constData(), int(utf8.size()), &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return false;
    }
    out.reset(stmt);
    return stmt != nullptr;
}

bool Connection::exec(const QString& text) {
    if (!db_) return false;
    const QByteArray utf8 = text.toUtf8();
    // The engine would stop reading at a NUL byte and silently drop what follows it.
    if (utf8.contains('\0')) return false;
    const char* sql = utf8.constData();
    const char* end = sql + utf8.size();
    while (sql < end) {
        sqlite3_stmt* raw = nullptr;
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(db_, sql, int(end - sql), &raw, &tail) != SQLITE_OK) {
            sqlite3_finalize(raw);
            return false;
        }
        Statement stmt(raw);
        // A tail that did not move forward would make the loop compile the same text without end.
        if (!tail || tail <= sql) return false;
        sql = tail;
        if (!stmt) continue; // only white space or a comment
        int rc;
        while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE) return false;
    }
    return true;
}

QString Connection::error_message() const {
    return db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("no connection");
}

} // namespace mixora
