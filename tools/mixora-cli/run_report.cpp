/*
 * Keeps one RunReport per process and moves it to and from a one-line JSON file, whose keys
 * write_run_report and read_run_report must keep alike.
 */
#include "run_report.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace mixora::cli {

RunReport& run_report() {
    static RunReport report;
    return report;
}

bool write_run_report(const QString& path, const RunReport& r) {
    // ms goes into JSON as a double, and read_run_report turns it back into qint64.
    const QJsonObject o{{"port", r.port},   {"instrument", r.instrument}, {"items", r.items},
                        {"code", r.code},   {"message", r.message},       {"ms", double(r.ms)}};
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           f.write(QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n') > 0 && f.flush();
}

RunReport read_run_report(const QString& path) {
    RunReport r;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return r;
    const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    // A file that is unreadable, not JSON or has no code key returns the defaults, with code -1.
    if (!o.contains(QLatin1String("code"))) return r;
    r.port = o.value(QLatin1String("port")).toString();
    r.instrument = o.value(QLatin1String("instrument")).toString();
    r.items = o.value(QLatin1String("items")).toInt();
    // A code that is not a number also falls back to -1.
    r.code = o.value(QLatin1String("code")).toInt(-1);
    r.message = o.value(QLatin1String("message")).toString();
    r.ms = qint64(o.value(QLatin1String("ms")).toDouble());
    return r;
}

} // namespace mixora::cli
