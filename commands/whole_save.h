#pragma once
// The whole-data save: one write connection and one transaction, so that a crash leaves the
// file as it was; each row in a savepoint of its own, so that a failing row is rolled back and
// logged while the others are kept. A failure of the file itself (read-only, disk full, damaged,
// in use) ends the save at once: nothing is kept, and it is reported once, not for every row.
// "Salva DB" and the command-line tool both save through it, and it records the history of every
// field the save changes.

#include "database.h"
#include "history_recorder.h"

#include <QString>
#include <optional>

namespace mixora {

class WholeSave {
public:
    explicit WholeSave(Database& db, const QString& filename) : db_(db), w_(filename) {
        started_ = w_.ok() && w_.connection().exec(QStringLiteral("BEGIN IMMEDIATE;"));
        if (!started_) note_failure(true);
        if (started_) history_.emplace(db.history, w_.connection(), filename);
    }
    ~WholeSave() {
        if (started_ && !done_) w_.connection().exec(QStringLiteral("ROLLBACK;"));
        w_.finish();
    }
    bool started() const { return started_; }

    template <typename Write> bool row(Write write) {
        if (failure_ != FileFailure::None) return false;
        Connection& c = w_.connection();
        if (!c.exec(QStringLiteral("SAVEPOINT row;"))) {
            note_failure(true);
            return false;
        }
        const bool ok = write(c);
        if (!ok) note_failure(false);
        if (!ok) c.exec(QStringLiteral("ROLLBACK TO row;"));
        c.exec(QStringLiteral("RELEASE row;"));
        ++rows_;
        if (db_.after_save_row) db_.after_save_row(rows_);
        return ok;
    }

    bool commit() {
        if (!started_ || failure_ != FileFailure::None) return false;
        history_->record(w_.connection());
        done_ = w_.connection().exec(QStringLiteral("COMMIT;"));
        if (!done_) note_failure(true);
        const bool closed = w_.finish();
        if (done_ && !closed && failure_ == FileFailure::None) failure_ = FileFailure::Other;
        return done_ && closed;
    }

    FileFailure failure() const { return failure_; }
    QString engine_message() const { return engine_message_; }

private:
    // Keeps the first failure of the file; a row's own fault (always_file false) is not one.
    void note_failure(bool always_file) {
        if (failure_ != FileFailure::None) return;
        const Connection& c = w_.connection();
        const int code = c.is_open() ? c.error_code() : SQLITE_CANTOPEN;
        FileFailure f = file_failure(code);
        if (f == FileFailure::None || (f == FileFailure::Other && !always_file)) {
            if (!always_file) return;
            f = FileFailure::Other;
        }
        failure_ = f;
        engine_message_ = c.is_open() ? c.error_message() : QStringLiteral("unable to open database file");
    }

    Database& db_;
    WriteConnection w_;
    std::optional<HistoryRecorder> history_;
    bool started_ = false;
    bool done_ = false;
    int rows_ = 0;
    FileFailure failure_ = FileFailure::None;
    QString engine_message_;
};

} // namespace mixora
