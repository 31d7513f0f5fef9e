/*
 * Builds the create statements of Activity, Recipes and Parameters and runs them, and brings older
 * layouts up to date by adding the missing columns. Each migration counts a table's columns
 * through FDatabase while a WriteConnection on the file is open, runs ALTER TABLE steps, and
 * records in Database what was added. apply_migration_defaults reads those records to fill the new
 * columns in the working copy, so it must run after the migrations. Failures are only logged;
 * nothing here reports them to the caller.
 */
#include "schema.h"

#include "database.h"
#include "parameters.h"
#include "workspace.h"

#include <QStringList>

namespace mixora {

const char* const kCrLf = "\r\n";

namespace {

// Declared types of Parameters columns 1 to 40 as the table is created.
const char* parameter_column_type(int p) {
    // Example: p = 20 gives INTEGER, p = 16 or p = 30 gives TEXT.
    if ((p >= 11 && p <= 15) || (p >= 18 && p <= 26) || p == 40) return "INTEGER";
    return "TEXT";
}

QString alter(const QString& table, const QString& column, const QString& type) {
    return QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD ") + column + u' ' + type + u';';
}

// Only the result of finish decides whether failure_line is logged.
void create_table(Database&, const Workspace& ws, const QString& statement, const char* failure_line) {
    WriteConnection w(ws.filename);
    w.exec(statement);
    if (!w.finish()) log_database(QString::fromLatin1(failure_line));
}

// The column count of a table, read by preparing "SELECT * FROM table;" on FDatabase; -1 when
// the statement cannot be prepared (no file, no table, not a database).
int column_count(Database& db, const QString& table) {
    Statement stmt;
    if (!db.FDatabase().prepare(QStringLiteral("SELECT * FROM ") + table + u';', stmt)) return -1;
    return stmt.column_count();
}

} // namespace

QString create_activity_statement() {
    // One type per column, in the order of activity_fields(); the count must match
    // kActivityTableColumns.
    static const char* const types[kActivityTableColumns] = {
        "INTEGER", "TEXT", "TEXT", "TEXT", "TEXT", "TEXT", "REAL", "REAL", "INTEGER",
        "INTEGER", "TEXT", "TEXT", "INTEGER", "TEXT", "TEXT", "INTEGER", "TEXT", "INTEGER"};
    // The opening line, one line per column and the key line: 1 + 18 + 1 = 20 lines.
    QStringList lines{QStringLiteral("CREATE TABLE IF NOT EXISTS Activity (")};
    for (int c = 0; c < kActivityTableColumns; ++c)
        lines << QStringLiteral("  %1 %2,").arg(QLatin1String(activity_fields()[c]), QLatin1String(types[c]));
    lines << QStringLiteral("  PRIMARY KEY (id));");
    return lines.join(QLatin1String(kCrLf));
}

QString create_recipe_statement() {
    QStringList lines{QStringLiteral("CREATE TABLE IF NOT EXISTS Recipes ("), QStringLiteral("  id INTEGER,"),
                      QStringLiteral("  Nome TEXT,"), QStringLiteral("  Passi INTEGER,")};
    // Two lines per step, so setpoints are declared TEXT while activity numbers are INTEGER.
    for (int k = 1; k <= kMaxSteps; ++k) {
        lines << QStringLiteral("  Activity_%1 INTEGER,").arg(k);
        lines << QStringLiteral("  Setpoint_%1 TEXT,").arg(k);
    }
    lines << QStringLiteral("  PRIMARY KEY (id));");
    return lines.join(QLatin1String(kCrLf));
}

QString create_parameter_statement() {
    // Kept on one line, unlike the other two create statements; column names come from
    // parameter_def(p).field.
    QString s = QStringLiteral("CREATE TABLE IF NOT EXISTS Parameters") + QStringLiteral(" ( id INTEGER,");
    for (int p = 1; p <= kParameterCount; ++p)
        s += QStringLiteral("  %1 %2,").arg(QLatin1String(parameter_def(p).field),
                                            QLatin1String(parameter_column_type(p)));
    return s + QStringLiteral("  PRIMARY KEY (id));");
}

void create_activity_table(Database& db, const Workspace& ws) {
    create_table(db, ws, create_activity_statement(), "Database: Error Creating Activity");
}

void create_recipe_table(Database& db, const Workspace& ws) {
    create_table(db, ws, create_recipe_statement(), "Database: Error Creating Recipes");
}

void create_parameter_table(Database& db, const Workspace& ws) {
    create_table(db, ws, create_parameter_statement(), "Database: Error Creating Parameters");
}

void migrate_activity_table(Database& db, Workspace& ws) {
    if (!folder_exists(ws.filename)) return;
    const QString table = QStringLiteral("Activity");
    WriteConnection w(ws.filename);
    // No table (a new file) or no file to read: nothing to migrate, nothing to report here.
    const int c = w.ok() ? column_count(db, table) : -1;
    bool ok = true;
    // A 15-column table lacks three columns and a 17-column one only Out_Slow_2; the && chain
    // stops at the first ALTER that fails.
    if (c == 15) {
        ok = w.exec(alter(table, QStringLiteral("Corr_Volo"), QStringLiteral("TEXT"))) &&
             w.exec(alter(table, QStringLiteral("Riaggancio"), QStringLiteral("TEXT"))) &&
             w.exec(alter(table, QStringLiteral("Out_Slow_2"), QStringLiteral("INTEGER")));
        if (ok) {
            // Value 1 makes apply_migration_defaults fill all three added columns; value 2 fills
            // only out_slow_2, and then activities_modified is not set.
            db.activity_migration = 1;
            ws.activities_modified = true;
        }
    } else if (c == 17) {
        ok = w.exec(alter(table, QStringLiteral("Out_Slow_2"), QStringLiteral("INTEGER")));
        if (ok) db.activity_migration = 2;
    }
    // Any other count, including -1 for no table, needs nothing and logs nothing, even when finish
    // fails.
    const bool needed = c == 15 || c == 17;
    const bool closed = w.finish();
    if (needed && (!ok || !closed)) log_database(QStringLiteral("Database: Error adding column to Activity"));
}

void migrate_parameter_table(Database& db, Workspace& ws) {
    if (!folder_exists(ws.filename)) return;
    const QString table = QStringLiteral("Parameters");
    const auto add_text_columns = [&](WriteConnection& w, const QStringList& columns) {
        for (const QString& column : columns)
            if (!w.exec(alter(table, column, QStringLiteral("TEXT")))) return false;
        return true;
    };
    WriteConnection w(ws.filename);
    // c advances after each step so older layouts pass through every later one: 17 becomes 18,
    // then 26, then 41.
    int c = w.ok() ? column_count(db, table) : -1;
    const bool needed = c == 17 || c == 18 || c == 26;
    bool ok = true;
    // Only this step sets timer_stop_added, so a file that starts at 18 columns keeps its own
    // Timer_Stop.
    if (c == 17) {
        ok = add_text_columns(w, {QStringLiteral("Timer_Stop")});
        if (ok) {
            db.parameters_migrated = 1;
            db.timer_stop_added = true;
            c = 18;
        }
    }
    // A failed step leaves ok false and skips every later step.
    if (ok && c == 18) {
        ok = add_text_columns(w, {QStringLiteral("Tara_Dos"), QStringLiteral("Stampa_Dos"),
                                  QStringLiteral("Fun_In1"), QStringLiteral("Fun_In2"), QStringLiteral("Fun_In3"),
                                  QStringLiteral("Fun_In4"), QStringLiteral("Fun_In5"), QStringLiteral("Fun_In6")});
        if (ok) {
            db.parameters_migrated = 1;
            ws.parameters_modified = true;
            c = 26;
        }
    }
    if (ok && c == 26) {
        // 1 + 3 + 5 + 5 + 1 = 15 columns, bringing 26 up to 41, the value of
        // kParameterTableColumns.
        QStringList columns{QStringLiteral("Consenso_Dos")};
        for (int i = 1; i <= 3; ++i) columns << QStringLiteral("Header_%1").arg(i);
        for (int i = 1; i <= 5; ++i) columns << QStringLiteral("CodName_%1").arg(i);
        for (int i = 1; i <= 5; ++i) columns << QStringLiteral("Code_%1").arg(i);
        columns << QStringLiteral("In_Consenso");
        ok = add_text_columns(w, columns);
        if (ok) {
            db.parameters_migrated = 1;
            ws.parameters_modified = true;
        }
    }
    const bool closed = w.finish();
    if (needed && (!ok || !closed)) log_database(QStringLiteral("Database: Error adding column to Parameters"));
}

void apply_migration_defaults(const Database& db, Workspace& ws) {
    // Rows 1 to row_count - 1 are filled; row 0 is not touched.
    const int last = ws.SG1.row_count() - 1;
    for (int n = 1; n <= last; ++n) {
        if (db.activity_migration == 1) {
            ws.SG1.set_cell(n, COL_Corr_Volo, QStringLiteral("0.0"));
            ws.SG1.set_cell(n, COL_Riaggancio, ws.lists.rehook.display_at(0));
        }
        if (db.activity_migration == 1 || db.activity_migration == 2)
            ws.SG1.set_cell(n, COL_out_slow_2, QStringLiteral("0"));
    }
    if (db.parameters_migrated == 1) {
        // Only a column that was added takes its default: a layout that had Timer_Stop keeps its value.
        if (db.timer_stop_added) ws.parameters.set_text(17, QStringLiteral("0.0"));
        // Parameter 40 takes its default after any Parameters migration, parameter 17 only when
        // Timer_Stop itself was added.
        ws.parameters.set_text(40, QStringLiteral("0"));
    }
}

} // namespace mixora
