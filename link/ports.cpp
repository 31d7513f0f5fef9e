#include "ports.h"

#include <QFile>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <algorithm>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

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

namespace {

#ifdef Q_OS_UNIX
// The process holding a lock on the file of `st`, from the system's table of locks.
PortHolder lock_holder(const struct stat& st) {
    PortHolder holder;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly)) return holder;
    // "1: FLOCK  ADVISORY  WRITE 4242 00:19:7 0 EOF": the pid, then major:minor:inode in hex
    // (major and minor) and decimal (inode).
    const QString wanted_inode = QString::number(st.st_ino);
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() < 6 || f[1] != "FLOCK") continue;
        const QList<QByteArray> id = f[5].split(':');
        if (id.size() != 3 || QString::fromLatin1(id[2]) != wanted_inode) continue;
        bool ok_major = false, ok_minor = false;
        const uint major_no = id[0].toUInt(&ok_major, 16), minor_no = id[1].toUInt(&ok_minor, 16);
        if (!ok_major || !ok_minor || makedev(major_no, minor_no) != st.st_dev) continue;
        holder.pid = f[4].toLongLong();
        QFile comm(QStringLiteral("/proc/%1/comm").arg(holder.pid));
        if (comm.open(QIODevice::ReadOnly)) holder.program = QString::fromLocal8Bit(comm.readAll()).trimmed();
        break;
    }
    return holder;
}
#endif

} // namespace

PortLock::PortLock(int fd, QIODevice* port) : QObject(port), fd_(fd) {
    // The line is free again the moment the port closes, not only when the port object goes.
    connect(port, &QIODevice::aboutToClose, this, [this] {
        release();
        deleteLater();
    });
}

PortLock::~PortLock() { release(); }

void PortLock::release() {
#ifdef Q_OS_UNIX
    if (fd_ >= 0) ::close(fd_);
#endif
    fd_ = -1;
}

PortLock* PortLock::take(const QString& location, QIODevice* port, PortHolder* holder) {
#ifdef Q_OS_UNIX
    // Opened without waiting for a carrier and without becoming the controlling terminal; the
    // line's settings are left to the serial port.
    const int fd = ::open(QFile::encodeName(location).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return new PortLock(-1, port); // the serial port's own open says what is wrong
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        struct stat st {};
        if (holder && errno == EWOULDBLOCK && ::fstat(fd, &st) == 0) *holder = lock_holder(st);
        ::close(fd);
        return nullptr;
    }
    return new PortLock(fd, port);
#else
    Q_UNUSED(location);
    Q_UNUSED(holder);
    return new PortLock(-1, port);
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
