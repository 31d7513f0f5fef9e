#pragma once
// What one run of a command came to, for `--report FILE`: the port, the instrument, how many items
// it moved or compared, its exit code, the one line that says why it failed, and its time. A run
// over a line of instruments gets one from each instrument's run.

#include <QString>

namespace mixora::cli {

struct RunReport {
    QString port;
    QString instrument; // "QZR4850 Pr.07 Rel.2.0"; empty when none was identified
    int items = 0;      // activities, recipes and parameter sets read, written or compared
    int code = -1;      // the exit code
    QString message;    // why it failed; empty when it did not
    qint64 ms = 0;
};

// The report of this process's run, filled in as the command goes.
RunReport& run_report();

// As one line of JSON; false when `path` could not be written.
bool write_run_report(const QString& path, const RunReport& report);
// Nullopt-like: `code` -1 when `path` holds no report.
RunReport read_run_report(const QString& path);

} // namespace mixora::cli
