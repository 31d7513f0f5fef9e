#pragma once
// Files the program keeps beside its executable.

#include <QString>

namespace mixora {

// The executable's folder (tests may point it elsewhere).
QString program_folder();
void set_program_folder(const QString& folder);
// program_folder() + "/" + name
QString program_file(const QString& name);

// Text files beside the executable are in the system's 8-bit code page on Windows and UTF-8
// elsewhere.
QByteArray to_local_text(const QString& text);
QString from_local_text(const QByteArray& bytes);

} // namespace mixora
