/*
 * Makes a scratch folder for each run in the system temporary folder, named mixora-cli-PID-XXXXXX,
 * and removes such folders whose process no longer runs. remove_stale_scratch_folders reads the
 * PID back from the folder name, so the name built in scratch_folder and the parsing there must
 * stay in step.
 */
#include "scratch_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <cerrno>
#include <csignal>

namespace mixora::cli {
namespace {

const char* const kPrefix = "mixora-cli-";

// Signal 0 only tests for the process; EPERM means it exists under another user, so it counts as
// alive.
bool process_alive(qint64 pid) { return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM); }

} // namespace

std::unique_ptr<QTemporaryDir> scratch_folder(QString* error) {
    auto dir = std::make_unique<QTemporaryDir>(
        QDir(QDir::tempPath()).filePath(QStringLiteral("%1%2-XXXXXX").arg(QLatin1String(kPrefix)).arg(QCoreApplication::applicationPid())));
    if (!dir->isValid()) {
        *error = QStringLiteral("cannot create a scratch folder in %1: %2").arg(QDir::toNativeSeparators(QDir::tempPath()), dir->errorString());
        return nullptr;
    }
    return dir;
}

int remove_stale_scratch_folders() {
    int removed = 0;
    QDir temp(QDir::tempPath());
    // NoSymLinks keeps links named like scratch folders out, so a link is never taken for a folder
    // to remove.
    const QStringList names = temp.entryList({QLatin1String(kPrefix) + u'*'}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString& name : names) {
        bool ok = false;
        // For mixora-cli-1234-abcdef the text after the prefix is 1234-abcdef, and its first
        // section 1234 is the PID; a name whose first section is not a number is skipped.
        const qint64 pid = name.mid(int(qstrlen(kPrefix))).section(u'-', 0, 0).toLongLong(&ok);
        if (!ok || pid == QCoreApplication::applicationPid() || process_alive(pid)) continue;
        QDir stale(temp.filePath(name));
        if (stale.removeRecursively()) ++removed;
    }
    return removed;
}

} // namespace mixora::cli
