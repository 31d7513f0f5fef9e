#pragma once
// The three tables of the data-set file, their create statements and the migration of older
// layouts (Activity of 15 or 17 columns, Parameters of 17, 18 or 26 columns).

#include <QString>

namespace mixora {

class Database;
class Workspace;

constexpr int kActivityTableColumns = 18;
constexpr int kRecipeTableColumns = 43;
constexpr int kParameterTableColumns = 41;

extern const char* const kCrLf;

QString create_activity_statement();  // 20 lines joined by CR LF
QString create_recipe_statement();    // 45 lines joined by CR LF
QString create_parameter_statement(); // one line

// Each creates its table when the file lacks it; a table that exists is left as it is.
void create_activity_table(Database& db, const Workspace& ws);
void create_recipe_table(Database& db, const Workspace& ws);
void create_parameter_table(Database& db, const Workspace& ws);

// Bring older layouts up to date; set db's migration results and the workspace's modified
// flags. Both do nothing when the folder of the data-set file does not exist.
void migrate_activity_table(Database& db, Workspace& ws);
void migrate_parameter_table(Database& db, Workspace& ws);

// Values the added columns do not hold yet, in the working copy only (start-up).
void apply_migration_defaults(const Database& db, Workspace& ws);

} // namespace mixora
