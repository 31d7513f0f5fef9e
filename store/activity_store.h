#pragma once
// Single activities between row n of SG1 and row id = n of table Activity.

#include <QString>
#include <optional>

namespace mixora {

class Database;
class Connection;
class Workspace;

// The REPLACE INTO statement for SG1 row n: 18 lines joined by CR LF. No statement when a
// numeric cell is not a plain decimal number (an empty cell included): such a text must never
// reach the engine.
std::optional<QString> activity_statement(const Workspace& ws, int n);

// Writes row n in its own write connection; false (and the fixed log line) on failure, the row
// in the file then being as it was.
bool save_activity(Database& db, const Workspace& ws, int n);
// The same on a connection the caller holds (a whole save); logs its own failure line.
bool save_activity(Connection& w, const Workspace& ws, int n);

// With `raw_table`, the raw values of the deleted rows go too (raw_value_store.h).
QString delete_activities_statement(int n, bool raw_table = false);
bool delete_activities_from(Database& db, const Workspace& ws, int n);
bool delete_activities_from(Connection& w, int n);

// Reads row id = n into SG1 row n (the grid grows to hold it when needed) and activity_names
// entry n - 1. Nothing changes when the file has no such row.
void load_activity(Database& db, Workspace& ws, int n);

// True when SG1 cell (f, n) equals field f (1 to 17) of row id = n in the file.
bool compare_activity_field(Database& db, const Workspace& ws, int n, int f);

} // namespace mixora
