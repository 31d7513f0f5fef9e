#pragma once
// The change history kept in the data-set file, in a table of its own that older readers ignore:
// one entry per changed field at every save and one per write to an instrument. Each entry carries
// a SHA-256 over its content and the hash of the entry before it (a chain), so that an entry
// changed, removed or put in afterwards shows. A file from a program that keeps no history has
// none; its history starts with the first save by this program.

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

namespace mixora {

class Connection;

inline constexpr const char* kHistoryTable = "History"; // one row per entry
inline constexpr const char* kHistorySaveTable =
    "HistorySave"; // one row per save or write: time, user, program, source

// Where a change came from.
inline constexpr const char* kSourceEditor = "editor";                  // "Salva DB" of the window
inline constexpr const char* kSourceListCommand = "list command";       // the lists' "Salva su DB"
inline constexpr const char* kSourceInstrumentRead = "instrument read"; // mixora-cli read
inline constexpr const char* kSourceImport = "import";                  // mixora-cli import
inline constexpr const char* kSourceInstrumentWrite = "instrument write";

inline constexpr const char* kKindChange = "change";
inline constexpr const char* kKindWrite = "write";

struct HistoryEntry {
    qint64 seq = 0;
    QString kind;       // kKindChange or kKindWrite
    QString time_utc;   // "2026-12-13T05:10:00.123Z"
    QString utc_offset; // the local offset at that time, "+01:00"
    QString user;       // the operating-system user
    QString program;    // "mixora", "mixora-cli"
    QString version;
    QString source;
    QString item;  // "activity 3", "recipe 4 step 2", "parameter 7", "header 1", "code 5"
    QString field; // a change: the field; empty for a write
    QString old_value;
    QString new_value;
    QString instrument; // a write: port, variant, release, generation
    QString result;     // a write: "ok" or why not
    QString prev_hash;  // the hash of the entry before it (not stored: that entry's own hash)
    QString hash;
};

// An entry's fields in order (seq, kind, time_utc, ..., result, hash), as the reports give them,
// and its values in that order.
const QStringList& history_columns();
QStringList history_values(const HistoryEntry& e);

// Who is saving, and what the program has told about damaged history. One per Database.
struct HistoryContext {
    QString source = QString::fromLatin1(kSourceEditor);
    bool paused = false; // scratch files of a command keep no history
    QString problem;     // the damage the last save found; empty when none
    QString problem_file;
    QSet<QString> told; // files whose damage has been told already
};

// Names the source of the saves made while it lives.
class HistorySource {
public:
    HistorySource(HistoryContext& context, const char* source) : context_(context), before_(context.source) {
        context.source = QString::fromLatin1(source);
    }
    ~HistorySource() { context_.source = before_; }
    HistorySource(const HistorySource&) = delete;
    HistorySource& operator=(const HistorySource&) = delete;

private:
    HistoryContext& context_;
    QString before_;
};

// Keeps the saves made while it lives out of the history (a command's scratch files).
class HistoryPaused {
public:
    explicit HistoryPaused(HistoryContext& context) : context_(context), before_(context.paused) {
        context.paused = true;
    }
    ~HistoryPaused() { context_.paused = before_; }
    HistoryPaused(const HistoryPaused&) = delete;
    HistoryPaused& operator=(const HistoryPaused&) = delete;

private:
    HistoryContext& context_;
    bool before_;
};

// What is common to every entry of one save or write: time, user, program and version.
HistoryEntry history_stamp(const QString& source);
QString os_user();

// SHA-256 (hex) over the entry's number, content and prev_hash.
QString history_hash(const HistoryEntry& e);

// Appends `entries` on `c`, which is inside a transaction: numbers and chains them after the
// last entry the file holds, creating the tables when absent. In a savepoint of its own: when the
// table cannot take them (damaged, another layout) nothing of it stays, false with `problem` set,
// and the rest of the transaction is untouched.
bool append_history(Connection& c, QVector<HistoryEntry>& entries, QString* problem);

// True when `filename` already holds a history table (this program has saved it).
bool keeps_history(const QString& filename);

// Appends entries in a write connection and transaction of their own.
bool append_history(const QString& filename, QVector<HistoryEntry>& entries, QString* problem);

struct HistoryRead {
    bool present = false;          // the file has a history table
    QString problem;               // the table cannot be read as history (damaged); entries then empty
    QVector<HistoryEntry> entries; // by number
};
// The whole history of `filename`; nullopt with `error` set when the file cannot be opened.
std::optional<HistoryRead> read_history(const QString& filename, QString* error);

struct ChainCheck {
    bool whole = true;
    qint64 first_bad = 0; // the first entry that does not match
    QString why;
};
ChainCheck verify_history(const QVector<HistoryEntry>& entries);

// The damage a save found in `filename`'s history, the first time only; empty otherwise.
QString take_history_problem(HistoryContext& context);

} // namespace mixora
