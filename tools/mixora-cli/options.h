#pragma once
// The command line of mixora-cli: subcommands, options and exit codes.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace mixora::cli {

enum ExitCode : int {
    kExitDone = 0,         // done, or no differences
    kExitDifferences = 1,  // differences found
    kExitUsage = 2,        // the command line is wrong
    kExitInstrument = 3,   // port or instrument failure
    kExitDataSet = 4,      // data-set file failure, or data that may not go into one or be sent
    kExitCancelled = 5,    // the write question was answered no: nothing was sent
    kExitInterrupted = 130 // Ctrl-C: the shell's code for an interrupted command
};

// What a transfer, diff or import covers.
struct Kinds {
    bool activities = false;
    bool recipes = false;
    bool parameters = false;
    bool any() const { return activities || recipes || parameters; }
};

struct Options {
    QString command; // ports, identify, read, write, diff, export, import, history
    QString what;    // activities, recipes, parameters, all
    Kinds kinds;
    QString port;      // the last --port given
    QStringList ports; // every --port, in the order given: several make a run over a line
    QString db;
    QString format;  // export: json (default) or csv; diff: text (default) or json; history: text, json or csv
    QString out;
    QString from;
    QString log;
    QString item;  // history: activity:N, recipe:N or parameters
    QString since; // history: a date or date and time
    bool verify = false;
    QString report; // --report FILE: what the run came to, as one line of JSON
    bool yes = false;
    bool allow_empty = false; // write: an empty data set may empty the instrument
    bool quiet = false;
    bool help = false;
    bool version = false;
};

// A read, write or diff over a line of instruments: several --port, or --db naming a folder.
bool over_a_line(const Options& o);

// Parses the arguments after the program name; nullopt with `error` set on a usage error.
std::optional<Options> parse_options(const QStringList& args, QString* error);

// The time --since names: a date (local midnight) or a local date and time; invalid when neither.
QDateTime since_time(const QString& text);

QString usage_text();
QString version_text();

} // namespace mixora::cli
