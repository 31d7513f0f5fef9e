#pragma once
// A small RAII layer over the SQLite C API: one connection, one prepared statement.

#include <QString>
#include <sqlite3.h>

namespace mixora {

class Statement {
public:
    Statement() = default;
    explicit Statement(sqlite3_stmt* stmt) : stmt_(stmt) {}
    ~Statement() { reset(); }
    Statement(Statement&& other) noexcept : stmt_(other.stmt_) { other.stmt_ = nullptr; }
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    explicit operator bool() const { return stmt_ != nullptr; }
    sqlite3_stmt* get() const { return stmt_; }
    void reset(sqlite3_stmt* stmt = nullptr);

    int column_count() const { return stmt_ ? sqlite3_column_count(stmt_) : 0; }
    // The engine's text form of column i; empty for NULL or a column the row does not have.
    QString column_text(int i) const;

private:
    sqlite3_stmt* stmt_ = nullptr;
};

class Connection {
public:
    Connection() = default;
    ~Connection() { close(); }
    Connection(Connection&& other) noexcept : db_(other.db_) { other.db_ = nullptr; }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    Connection& operator=(Connection&&) = delete;

    // Opens `path` (passed to the engine as UTF-8) with the given SQLITE_OPEN_* flags.
    bool open(const QString& path, int flags);
    bool is_open() const { return db_ != nullptr; }
    // Closes the connection; false when the engine refuses (the handle is released anyway).
    bool close();

    bool set_busy_timeout(int ms);
    // Prepares one statement; false (and out empty) on an error.
    bool prepare(const QString& sql, Statement& out);
    // Executes a text of one or more statements: each is prepared, stepped until done and
    // finalised, in order; the first failure ends the execution.
    bool exec(const QString& text);

    QString error_message() const;
    // The engine's extended result code of the last call that failed on this connection.
    int error_code() const { return db_ ? sqlite3_extended_errcode(db_) : SQLITE_CANTOPEN; }
    sqlite3* get() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

} // namespace mixora
