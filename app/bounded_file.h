#pragma once
// Files the program reads at start-up (settings, languages) may be anything a user or another
// program left there: only a regular file of a sensible size is read, so that a pipe, a folder or
// a huge file never blocks or freezes the start.

#include <QByteArray>
#include <QString>
#include <optional>

namespace mixora {

constexpr qint64 kSettingsFileLimit = 64 * 1024;
constexpr qint64 kLanguageFileLimit = 1024 * 1024;

// The whole content of `path` when it is a regular file of at most `limit` bytes. Otherwise
// nothing, and `why` (when given) says what the path is instead; `why` stays empty for a file
// that does not exist.
std::optional<QByteArray> read_bounded_file(const QString& path, qint64 limit, QString* why = nullptr);

} // namespace mixora
