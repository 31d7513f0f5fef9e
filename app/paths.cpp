/*
 * Resolves where the program reads its shipped files and where it writes user files. A
 * process-wide override set by set_program_folder replaces the executable's folder for every later
 * call. user_folder falls back to the writable generic data location when the program folder
 * cannot be written.
 */
#include "paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace mixora {
namespace {
QString& folder_override() {
    static QString folder;
    return folder;
}
} // namespace

QString program_folder() {
    if (!folder_override().isEmpty()) return folder_override();
    return QCoreApplication::applicationDirPath();
}

void set_program_folder(const QString& folder) { folder_override() = folder; }

QString program_file(const QString& name) { return QDir(program_folder()).filePath(name); }

QString user_folder() {
    const QString beside = program_folder();
    if (QFileInfo(beside).isWritable()) return beside;
    const QString folder =
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(QStringLiteral("mixora"));
    // The folder is made on each call when missing, so callers can write into it directly.
    QDir().mkpath(folder);
    return folder;
}

QString user_file(const QString& name) { return QDir(user_folder()).filePath(name); }

QByteArray to_local_text(const QString& text) { return text.toLocal8Bit(); }

QString from_local_text(const QByteArray& bytes) { return QString::fromLocal8Bit(bytes); }

} // namespace mixora
