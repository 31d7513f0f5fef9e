/*
 * Appends one timestamped line per call to the log file, opening and closing the file each time,
 * and moves an oversized log to logfile.bak when the start-up line is written. Log runs write_line
 * under log_mutex, then reports any failure outside the lock to stderr and to the reporter set by
 * set_log_failure_reporter. set_log_file and the reporter share that same mutex.
 */
#include "event_log.h"

#include "paths.h"
#include "texts.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMutex>
#include <cstdio>

namespace mixora {
namespace {

// The mutex is held for the whole of each write, so lines from different threads never interleave.
// It also guards the override path and the reporter.
QMutex log_mutex;
std::function<void(const QString&)> failure_reporter;
QString log_file_override;

void report(const QString& what) {
    std::fprintf(stderr, "%s\n", qPrintable(what));
    // The reporter is copied under the lock and called after the lock is released. A reporter may
    // therefore itself call Log or set_log_failure_reporter without blocking on the non-recursive
    // mutex.
    std::function<void(const QString&)> reporter;
    {
        QMutexLocker lock(&log_mutex);
        reporter = failure_reporter;
    }
    if (reporter) reporter(what);
}

// Copies the log to the backup; the log is emptied only when the copy is whole.
bool rotate(const QString& log_path, const QString& bak_path) {
    QFile log(log_path);
    if (!log.open(QIODevice::ReadOnly)) return false;
    const QByteArray content = log.readAll();
    log.close();
    QFile bak(bak_path);
    if (!bak.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    if (bak.write(content) != content.size() || !bak.flush()) return false;
    bak.close();
    if (bak.error() != QFileDevice::NoError) return false;
    // Truncating empties the log only after the backup was written and flushed, and the line being
    // logged then starts the new file.
    return log.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

bool write_line(const QString& text, QString& failure);

} // namespace

void set_log_file(const QString& path) {
    QMutexLocker lock(&log_mutex);
    log_file_override = path;
}

void set_log_failure_reporter(std::function<void(const QString&)> reporter) {
    QMutexLocker lock(&log_mutex);
    failure_reporter = std::move(reporter);
}

bool Log(const QString& text) { return Log(text, nullptr); }

// A failed rotation sets failure but the line is still written, so this can return true and still
// report.
bool Log(const QString& text, QString* failure_out) {
    QString failure;
    const bool ok = write_line(text, failure);
    if (!failure.isEmpty()) report(failure);
    if (failure_out) *failure_out = failure;
    return ok;
}

namespace {
bool write_line(const QString& text, QString& failure) {
    QMutexLocker lock(&log_mutex);
    const QString path = log_file_override.isEmpty() ? user_file(QStringLiteral("logfile.txt")) : log_file_override;
    const bool start_line = text == QLatin1String(kStartLine);
    // Rotation happens only at the start-up line and only above kLogRotateBytes, so a log of
    // exactly 50000 bytes is kept.
    if (start_line && QFile::exists(path) && QFileInfo(path).size() > kLogRotateBytes) {
        if (!rotate(path, user_file(QStringLiteral("logfile.bak"))))
            failure = mixora::text(T_LogNonRuotato)
                          .arg(path);
    }
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale locale = QLocale::system();
    // The start-up line is written before the program's own time format is in force.
    const QString time = start_line ? locale.toString(now.time(), QLocale::LongFormat)
                                    : now.time().toString(QStringLiteral("hh:mm:ss"));
    const QString line = locale.toString(now.date(), QLocale::ShortFormat) + u' ' + time +
                         QStringLiteral(" - ") + text + QStringLiteral("\r\n");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        failure = mixora::text(T_LogNonAperto).arg(path, file.errorString());
        return false;
    }
    const QByteArray bytes = to_local_text(line);
    // A short write counts as a failure as well as a failed flush.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        failure = mixora::text(T_LogNonScritto).arg(path, file.errorString());
        return false;
    }
    return true;
}
} // namespace

} // namespace mixora
