#include "ports.h"

#include <QFileInfo>
#include <QSerialPortInfo>
#include <algorithm>

namespace mixora {

QList<PortEntry> present_ports() {
    QList<PortEntry> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
#ifdef Q_OS_WIN
        ports.append({info.portName(), info.portName()});
#else
        ports.append({info.portName(), info.systemLocation()});
#endif
    }
#ifndef Q_OS_WIN
    const QString listed = qEnvironmentVariable(kPortsVariable);
    for (const QString& path : listed.split(u':', Qt::SkipEmptyParts)) {
        // A path that does not exist (a simulated instrument not running) is a port not plugged in.
        if (!QFileInfo::exists(path)) continue;
        const bool known = std::any_of(ports.begin(), ports.end(), [&](const PortEntry& p) { return p.caption == path; });
        if (!known) ports.append({path, path});
    }
#endif
    std::stable_sort(ports.begin(), ports.end(), [](const PortEntry& a, const PortEntry& b) {
        return QString::compare(a.caption, b.caption, Qt::CaseInsensitive) < 0;
    });
    return ports;
}

void sort_port_captions(QStringList& captions) {
    const QString no = QLatin1String(kNoPortCaption);
    const bool has_no = captions.removeAll(no) > 0;
    std::stable_sort(captions.begin(), captions.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    if (has_no) captions.append(no);
}

QString porta_for_caption(const QString& caption) {
    if (caption == QLatin1String(kNoPortCaption)) return QStringLiteral("0");
#ifdef Q_OS_WIN
    QString n = caption;
    const int at = n.indexOf(QLatin1String("COM"));
    if (at >= 0) n.remove(at, 3);
    return n;
#else
    return caption;
#endif
}

QString caption_for_porta(const QString& porta) {
    if (porta == QLatin1String("0")) return QLatin1String(kNoPortCaption);
#ifdef Q_OS_WIN
    return QStringLiteral("COM") + porta;
#else
    return porta;
#endif
}

} // namespace mixora
