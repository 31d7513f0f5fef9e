#pragma once
// The parameter set (parameters 1 to 40, headers and codes included) between the controls of
// the pages "PARAMETRI" and "CODICI" and the single row id = 1 of table Parameters.

#include <QString>

namespace mixora {

class Database;
class Connection;
class Workspace;

// The stored text of parameter p as the controls hold it now (choices mapped to their stored
// texts or positions).
QString parameter_stored_value(const Workspace& ws, int p);

// REPLACE INTO Parameters on one line; every value quoted.
QString parameters_statement(const Workspace& ws);

bool save_parameters(Database& db, const Workspace& ws);
bool save_parameters(Connection& w, const Workspace& ws);

// The defaults, then the values of row 1 of the file.
void load_parameters(Database& db, Workspace& ws);

// Colours parameter p's control white when it equals the file, with the mark of mark_value
// otherwise (and then sets parameters_modified).
void compare_parameter(Database& db, Workspace& ws, int p);

} // namespace mixora
