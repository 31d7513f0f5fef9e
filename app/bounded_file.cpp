#include "bounded_file.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace mixora {

std::optional<QByteArray> read_bounded_file(const QString& path, qint64 limit, QString* why) {
    if (why) why->clear();
    QFile file(path);
#ifdef Q_OS_UNIX
    // Opened without waiting (a pipe would wait for a writer for ever), then looked at through the
    // descriptor, so that what is read is what was checked.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (why && errno != ENOENT) *why = QStringLiteral("cannot be opened");
        return std::nullopt;
    }
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!regular || st.st_size > limit) {
        if (why) *why = !regular ? QStringLiteral("not a regular file") : QStringLiteral("larger than %1 bytes").arg(limit);
        ::close(fd);
        return std::nullopt;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (why) *why = QStringLiteral("cannot be opened");
        return std::nullopt;
    }
#else
    const QFileInfo info(path);
    if (!info.exists()) return std::nullopt;
    if (!info.isFile() || info.size() > limit) {
        if (why) *why = !info.isFile() ? QStringLiteral("not a regular file") : QStringLiteral("larger than %1 bytes").arg(limit);
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        if (why) *why = QStringLiteral("cannot be opened");
        return std::nullopt;
    }
#endif
    // A file that grows while it is read is cut at the limit.
    QByteArray bytes = file.read(limit + 1);
    if (bytes.size() > limit) {
        if (why) *why = QStringLiteral("larger than %1 bytes").arg(limit);
        return std::nullopt;
    }
    return bytes;
}

} // namespace mixora
