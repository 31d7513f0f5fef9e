/*
 * Output helpers: printable escapes control characters, write_stdout and write_whole_file report
 * any shortfall instead of leaving partial output, same_file compares device and inode, and
 * log_file_problem tries the log file before it is used.
 */
#include "output_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cstdio>
#include <sys/stat.h>

namespace mixora::cli {

QString printable(const QString& text, bool keep_lines) {
    QString shown;
    shown.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // C0 controls, DEL and the C1 range count as control: a tab becomes \x09 and 0x9F becomes
        // \x9f, while characters above 0x9F pass unchanged.
        const bool control = u < 0x20 || (u >= 0x7F && u <= 0x9F);
        if (!control || (keep_lines && u == u'\n')) shown += c;
        else shown += QStringLiteral("\\x%1").arg(uint(u), 2, 16, QChar(u'0'));
    }
    return shown;
}

bool write_stdout(const QByteArray& bytes) {
    const size_t written = std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    // fflush and ferror are checked too, so an error met only on flushing, such as a closed pipe,
    // still gives false.
    return written == size_t(bytes.size()) && std::fflush(stdout) == 0 && !std::ferror(stdout);
}

bool write_whole_file(const QString& path, const QByteArray& bytes, QString* error) {
    const QString name = QDir::toNativeSeparators(path);
    const QFileInfo info(path);
    // A folder or device at the path is refused before any temporary file is made.
    if (info.exists() && !info.isFile()) {
        *error = QStringLiteral("%1 is not a regular file: nothing written").arg(name);
        return false;
    }
    QSaveFile f(path);
    // Without the direct-write fallback, a folder where no temporary file can be made fails the
    // open instead of writing into the target in place.
    f.setDirectWriteFallback(false);
    if (!f.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("%1: %2: nothing written").arg(name, f.errorString());
        return false;
    }
    if (f.write(bytes) != bytes.size() || !f.flush()) {
        *error = QStringLiteral("%1: %2: nothing written").arg(name, f.errorString());
        // Drops the temporary file, so the target keeps its old content.
        f.cancelWriting();
        return false;
    }
    if (!f.commit()) {
        *error = QStringLiteral("%1: %2: nothing written").arg(name, f.errorString());
        return false;
    }
    return true;
}

bool same_file(const QString& a, const QString& b) {
    struct stat x {}, y {};
    // A name that does not exist or cannot be looked up makes the answer false rather than an
    // error.
    if (::stat(QFile::encodeName(a).constData(), &x) != 0 || ::stat(QFile::encodeName(b).constData(), &y) != 0) return false;
    return x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

QString log_file_problem(const QString& path) {
    const QString name = QDir::toNativeSeparators(path);
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) return QStringLiteral("--log %1 is not a regular file").arg(name);
    QFile f(path);
    // Opening in append mode creates a missing file but keeps an existing log's content.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return QStringLiteral("--log %1: %2").arg(name, f.errorString());
    return {};
}

} // namespace mixora::cli
