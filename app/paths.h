#pragma once
// Files the program keeps beside its executable, or in the user's folder when it is installed.

#include <QString>

namespace mixora {

// The executable's folder (tests may point it elsewhere).
QString program_folder();
void set_program_folder(const QString& folder);
// program_folder() + "/" + name: files shipped with the program (languages, flags, updater).
QString program_file(const QString& name);
// Where the settings, the event log and the default data-set file are written: beside the
// executable when that folder may be written (a build, a copied program folder), otherwise the
// user's own data folder ($XDG_DATA_HOME/mixora, usually ~/.local/share/mixora), as for an
// installed program under /usr. The folder is made when missing.
QString user_folder();
// user_folder() + "/" + name
QString user_file(const QString& name);

// Text files beside the executable are in the system's 8-bit code page on Windows and UTF-8
// elsewhere.
QByteArray to_local_text(const QString& text);
QString from_local_text(const QByteArray& bytes);

} // namespace mixora
