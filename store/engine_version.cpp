/*
 * Reports the SQLite library version without the SQLite header.
 */
#include "engine_version.h"

#include <sqlite3.h>

namespace mixora {

QString sqlite_version() { return QString::fromLatin1(sqlite3_libversion()); }

} // namespace mixora
