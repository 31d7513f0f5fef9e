#pragma once
// What mixora-cli writes besides data-set files: standard output checked to the last byte, output
// files written whole or not at all, and texts made printable.

#include <QByteArray>
#include <QString>

namespace mixora::cli {

// `text` with NUL and other control characters shown as \xNN (\n kept when `keep_lines`), so that
// a value holding them neither cuts a line short nor moves the terminal's cursor.
QString printable(const QString& text, bool keep_lines = true);

// Writes to standard output and flushes; false when not every byte went (a full disk, a closed pipe).
bool write_stdout(const QByteArray& bytes);

// Writes `bytes` to `path` whole or not at all: a temporary file beside it, checked, then renamed
// over it. Only a regular file (or none yet) may be the target. False with `error` set otherwise.
bool write_whole_file(const QString& path, const QByteArray& bytes, QString* error);

// True when `a` and `b` name the same existing file (through links, relative paths or hard links).
bool same_file(const QString& a, const QString& b);

// Why the event log cannot be written at `path`; empty when it can.
QString log_file_problem(const QString& path);

} // namespace mixora::cli
