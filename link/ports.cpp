#include "ports.h"

#include "network_port.h"
#include "texts.h"

#include <QDir>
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

QString PortEntry::label() const {
    if (by_id.isEmpty()) return caption;
    return caption + QStringLiteral(" \u2014 ") + QFileInfo(by_id).fileName();
}

QString stable_names_folder() {
    const QString named = qEnvironmentVariable(kByIdVariable);
    return named.isEmpty() ? QString::fromLatin1(kByIdFolder) : named;
}

QHash<QString, QString> stable_links(const QString& folder) {
    QHash<QString, QString> links;
    if (folder.isEmpty()) return links;
    const QDir dir(folder);
    // Sorted by name, so that of several links to one device the same one wins every time.
    for (const QFileInfo& link : dir.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
        if (!link.isSymLink()) continue;
        const QString device = link.canonicalFilePath(); // empty for a dangling link
        if (device.isEmpty() || links.contains(device)) continue;
        links.insert(device, link.absoluteFilePath());
    }
    return links;
}

QList<PortEntry> present_ports(const QStringList& typed, const QString& by_id_folder) {
    QList<PortEntry> ports;
    for (const QString& name : typed)
        if (is_network_port(name)) ports.append({name, name, {}});
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
#ifdef Q_OS_WIN
        ports.append({info.portName(), info.portName(), {}});
#else
        ports.append({info.portName(), info.systemLocation(), {}});
#endif
    }
#ifndef Q_OS_WIN
    const QStringList listed = qEnvironmentVariable(kPortsVariable).split(u':', Qt::SkipEmptyParts) + typed;
    for (const QString& path : listed) {
        // A path that does not exist (a simulated instrument not running) is a port not plugged in.
        if (is_network_port(path) || !QFileInfo::exists(path)) continue;
        const bool known = std::any_of(ports.begin(), ports.end(), [&](const PortEntry& p) { return p.caption == path; });
        if (!known) ports.append({path, path, {}});
    }
    const QHash<QString, QString> links = stable_links(by_id_folder);
    if (!links.isEmpty())
        for (PortEntry& p : ports) p.by_id = links.value(QFileInfo(p.location).canonicalFilePath());
#else
    Q_UNUSED(by_id_folder);
#endif
    std::stable_sort(ports.begin(), ports.end(), [](const PortEntry& a, const PortEntry& b) {
        return QString::compare(a.caption, b.caption, Qt::CaseInsensitive) < 0;
    });
    return ports;
}

QString caption_for_setting(const QString& porta, const QList<PortEntry>& present) {
    if (porta.isEmpty() || porta == QLatin1String("0")) return {};
    const QString caption = caption_for_porta(porta);
    for (const PortEntry& p : present)
        if (p.caption == caption) return p.caption;
#ifndef Q_OS_WIN
    for (const PortEntry& p : present)
        if (!p.by_id.isEmpty() && p.by_id == porta) return p.caption;
    // A path to a port the menu lists under another name (/dev/ttyUSB0 for ttyUSB0, or a stable
    // link the stable names folder does not hold).
    const QString device = QFileInfo(porta).canonicalFilePath();
    if (device.isEmpty()) return {};
    for (const PortEntry& p : present)
        if (QFileInfo(p.location).canonicalFilePath() == device) return p.caption;
#endif
    return {};
}

bool check_device_path(const QString& path, QString* why) {
    const auto refuse = [&](int id) {
        if (why) *why = text(id).arg(path);
        return false;
    };
    if (path.trimmed().isEmpty() || !QDir::isAbsolutePath(path)) return refuse(T_PercorsoNonCompleto);
    if (!QFileInfo::exists(path)) return refuse(T_PercorsoInesistente);
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISCHR(st.st_mode))
        return refuse(T_NonDispositivoSeriale);
#endif
    return true;
}

bool check_port_name(const QString& name, QString* why) {
    if (is_network_port(name)) return parse_network_port(name, why).has_value();
    return check_device_path(name, why);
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
    if (is_network_port(caption)) return caption;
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
    if (is_network_port(porta)) return porta;
#ifdef Q_OS_WIN
    return QStringLiteral("COM") + porta;
#else
    return porta;
#endif
}

} // namespace mixora
