#pragma once

#include <optional>
// The data-set file: the reading connection FDatabase, write connections, the migration results
// and the conventions every store shares (fixed "Database: " log lines, nothing shown).

#include "history.h"
#include "sqlite_handle.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

namespace mixora {

constexpr int kBusyTimeoutMs = 3000;   // write connections
constexpr int kReadAttempts = 8;       // reading connection, busy or locked steps
constexpr int kReadRetryPauseMs = 10;

// The reading connection: holds only the file name until its first statement is prepared, then
// opens the file for reading and writing without creating it and stays open.
class ReadingConnection {
public:
    explicit ReadingConnection(const QString& filename) : filename_(filename) {}

    const QString& filename() const { return filename_; }
    bool is_open() const { return connection_.is_open(); }

    // Prepares one SELECT; false when the file cannot be opened or the statement is refused.
    bool prepare(const QString& sql, Statement& out);
    // Steps the statement, trying a busy or locked step again after a short pause.
    // Returns SQLITE_ROW, SQLITE_DONE or the engine's error code.
    int step(Statement& stmt);

private:
    bool ensure_open();

    QString filename_;
    Connection connection_;
};

// A connection for one writing operation: creates the file when absent, waits up to the busy
// timeout for a locked file. finish() closes it; a failing close is a failure like any other.
class WriteConnection {
public:
    explicit WriteConnection(const QString& filename);
    bool ok() const { return ok_; }
    // Executes a statement text; false once anything has failed.
    bool exec(const QString& text);
    bool finish();
    Connection& connection() { return connection_; }

private:
    Connection connection_;
    bool ok_ = false;
};

class Database {
public:
    Database() = default;

    // FDatabase, re-created whenever the current data-set file changes.
    ReadingConnection& FDatabase();
    void replace_reading_connection(const QString& filename);
    void close_reading_connection();

    // Migration results, kept for the start-up.
    uint8_t activity_migration = 0;  // 0 nothing, 1 three columns added, 2 one column added
    uint8_t parameters_migrated = 0; // 1 when any parameter column was added
    bool timer_stop_added = false;   // the migration added Timer_Stop (a 17-column layout)

    // Called after each row of a whole save, inside its transaction (progress, tests).
    std::function<void(int rows_done)> after_save_row;

    // Where the changes of the next saves come from, and damage found in a file's history.
    HistoryContext history;

private:
    std::unique_ptr<ReadingConnection> reading_;
};

// Executes a statement of a store on a connection of a whole save, or in a write connection of its
// own (in one transaction); a missing statement (a value that may not be written) or any failure
// logs `failure_line`, except a file failure on the whole save's connection, which the save
// reports once for all its rows.
bool exec_store_statement(Connection& w, const std::optional<QString>& statement, const QString& failure_line);
bool exec_store_statement(Database& db, const QString& filename, const std::optional<QString>& statement,
                          const QString& failure_line);

// Why a write to the file failed, as far as the user can act on it. A row's own fault (a value
// that may not be written) is not a file failure: the other rows can still be saved.
enum class FileFailure { None, ReadOnly, DiskFull, Damaged, InUse, Other };
FileFailure file_failure(int sqlite_code);
// A short English cause for the log ("read-only file", ...).
QString file_failure_cause(FileFailure failure);

// True when `filename` can be used as a data-set file: absent, empty, or a sound SQLite file.
// Random bytes, a truncated or damaged file, or anything else is refused before a table is made.
bool is_data_set_file(const QString& filename);

// "DELETE ... WHERE id = n;" before `replace`: a table made by another program without a primary
// key would otherwise get one more row with this id at every save.
QString replacing_row(const char* table, int id, const QString& replace);

// Logs one line naming the numbers that more than one row of `table` holds (a table made without
// a primary key); returns how many such numbers there are.
int log_duplicate_ids(Database& db, const char* table);

// Writes a fixed line of a database operation; when the log cannot take it, writes
// "Database: Errore - " with the reason instead.
void log_database(const QString& line);

// True when the folder part of `filename` names an existing folder.
bool folder_exists(const QString& filename);

// Text for a quoted literal: single quotes doubled, NUL characters dropped, so that no text can
// end the literal early or cut the statement.
QString quoted(const QString& text);

} // namespace mixora
