#pragma once
// The SQLite library the program runs with, for the About box (which stays off the SQLite header).

#include <QString>

namespace mixora {

// sqlite3_libversion() of the library loaded at run time, e.g. "3.40.1".
QString sqlite_version();

} // namespace mixora
