#pragma once
// The event log: logfile.txt in user_folder(), one line per event, opened, appended and
// closed each time. Rotated to logfile.bak at the start-up line when above 50000 bytes.

#include <QString>
#include <functional>

namespace mixora {

inline constexpr const char* kStartLine = "Applicazione: Avvio";
inline constexpr const char* kStopLine = "Applicazione: Chiusura";
inline constexpr qint64 kLogRotateBytes = 50000;

// Appends one line; returns false (and reports it) when the log cannot be written. Safe to call
// from any thread; lines are written whole.
bool Log(const QString& text);
// The same, handing the reason of a failure to the caller as well.
bool Log(const QString& text, QString* failure);

// Writes the log to `path` instead of logfile.txt beside the executable (a command-line tool's
// --log); an empty path goes back to the default.
void set_log_file(const QString& path);

// Who hears about a log that cannot be written (the main window shows it once).
void set_log_failure_reporter(std::function<void(const QString&)> reporter);

} // namespace mixora
