#pragma once
// Single recipes between the recipe tables (and List_Formula) and row id = n of table Recipes.

#include <QString>
#include <optional>

namespace mixora {

class Database;
class Connection;
class Workspace;

// The REPLACE INTO statement for recipe n: 43 lines joined by CR LF; no statement when a
// setpoint has no plain decimal form.
std::optional<QString> recipe_statement(const Workspace& ws, int n);

bool save_recipe(Database& db, const Workspace& ws, int n);
bool save_recipe(Connection& w, const Workspace& ws, int n);

QString delete_recipes_statement(int n);
bool delete_recipes_from(Database& db, const Workspace& ws, int n);
bool delete_recipes_from(Connection& w, int n);

// The highest recipe number (1 to 1000) table Recipes holds: the length of List_Formula, gaps
// included; 0 when the file cannot be read.
int count_recipes(Database& db, const Workspace& ws);

// Reads row id = n into recipe n and List_Formula item n - 1, which must exist; nothing changes
// when the file has no such row. A row with a cell that does not convert (the step count, or a
// step in use) is not loaded: logged with its number, shown as not loaded (recipe_not_loaded),
// and false returned.
bool load_recipe(Database& db, Workspace& ws, int n);

// Compares recipe n with the file: sets its 41 marks and recipes_modified on a difference or a
// missing row.
void compare_recipe(Database& db, Workspace& ws, int n);

} // namespace mixora
