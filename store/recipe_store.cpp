#include "recipe_store.h"

#include "database.h"
#include "formats.h"
#include "register_text.h"
#include "schema.h"
#include "workspace.h"

#include "texts.h"

#include <QLocale>
#include <cmath>


namespace mixora {
namespace {

const char* const kModifyFailed = "Database: Error Modify Recipes";

QString select_statement(int n) {
    return QStringLiteral("SELECT * FROM Recipes WHERE id = %1;").arg(n);
}

bool valid_number(int n) { return n >= 1 && n <= kMaxRecipes; }

void mark_difference(uint8_t& mark, uint8_t mark_value) {
    if (mark == 0) mark = mark_value;
}

int significant_digits(const QString& plain) {
    int digits = 0;
    bool leading = true;
    for (QChar c : plain) {
        if (!c.isDigit()) continue;
        if (leading && c == u'0') continue;
        leading = false;
        ++digits;
    }
    return digits;
}

// format_general of a setpoint, faster: when the shortest text that reads back as the same
// double has at most 15 significant digits, rounding to 15 digits gives that same text, so the
// slow exact rounding is needed only for the rest. A whole save formats 20000 setpoints.
QString setpoint_text(double value) {
    if (value == 0) return QStringLiteral("0");
    const QString shortest = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (is_plain_decimal(shortest) && significant_digits(shortest) <= 15) return shortest;
    return format_general(value);
}

// An integer cell within [low, high]; nothing for NULL, a blob, a fraction, a text that is no
// integer or a number out of range. Wrapping such a value into a byte would change the recipe.
std::optional<int> integer_cell(const Statement& stmt, int col, int low, int high) {
    if (col >= stmt.column_count()) return std::nullopt;
    sqlite3_stmt* st = stmt.get();
    switch (sqlite3_column_type(st, col)) {
    case SQLITE_INTEGER: {
        const sqlite3_int64 v = sqlite3_column_int64(st, col);
        if (v < low || v > high) return std::nullopt;
        return int(v);
    }
    case SQLITE_FLOAT: {
        const double v = sqlite3_column_double(st, col);
        if (!(v >= low && v <= high) || v != std::floor(v)) return std::nullopt;
        return int(v);
    }
    case SQLITE_TEXT:
        try {
            const int v = parse_integer(stmt.column_text(col));
            if (v < low || v > high) return std::nullopt;
            return v;
        } catch (const ConversionError&) {
            return std::nullopt;
        }
    default: return std::nullopt;
    }
}

std::optional<int> step_activity(const Statement& stmt, int col) { return integer_cell(stmt, col, 0, kMaxActivities); }

// A setpoint cell that the save can write back as it is: finite, with a plain decimal form.
std::optional<double> step_setpoint(const Statement& stmt, int col) {
    if (col >= stmt.column_count()) return std::nullopt;
    sqlite3_stmt* st = stmt.get();
    double v = 0;
    switch (sqlite3_column_type(st, col)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: v = sqlite3_column_double(st, col); break;
    case SQLITE_TEXT:
        try {
            v = parse_float(stmt.column_text(col));
        } catch (const ConversionError&) {
            return std::nullopt;
        }
        break;
    default: return std::nullopt;
    }
    if (!std::isfinite(v) || !is_plain_decimal(setpoint_text(v))) return std::nullopt;
    return v;
}

// What `col` holds, for the log line.
QString cell_for_log(const Statement& stmt, int col) {
    const char* name = col < stmt.column_count() ? sqlite3_column_name(stmt.get(), col) : nullptr;
    const QString column = name ? QString::fromUtf8(name) : QStringLiteral("column %1").arg(col);
    switch (col < stmt.column_count() ? sqlite3_column_type(stmt.get(), col) : SQLITE_NULL) {
    case SQLITE_NULL: return column + QStringLiteral(" is empty");
    case SQLITE_BLOB: return column + QStringLiteral(" holds binary data");
    default: return column + QStringLiteral(" = '") + stmt.column_text(col).left(40) + u'\'';
    }
}

// The first cell of a recipe row that does not convert (step count, then each step in use, with
// its activity number within 0 to 50), for the log; empty when the row can be read whole.
QString cell_refused(const Statement& stmt) {
    if (sqlite3_column_type(stmt.get(), 1) == SQLITE_BLOB) return cell_for_log(stmt, 1);
    const std::optional<int> steps = integer_cell(stmt, 2, 0, kMaxSteps);
    if (!steps) return cell_for_log(stmt, 2);
    for (int k = 1; k <= *steps; ++k) {
        if (!step_activity(stmt, 2 * k + 1)) return cell_for_log(stmt, 2 * k + 1);
        if (!step_setpoint(stmt, 2 * k + 2)) return cell_for_log(stmt, 2 * k + 2);
    }
    return {};
}

} // namespace

std::optional<QString> recipe_statement(const Workspace& ws, int n) {
    if (!valid_number(n)) return std::nullopt;
    const RecipeTables& r = ws.recipes;
    const int i = n - 1;
    const QLatin1String crlf(kCrLf);
    QString s;
    s.reserve(512);
    s += QStringLiteral("REPLACE INTO Recipes VALUES (") + QString::number(n) + u',' + crlf;
    s += quoted(r.recipe_names[i]) + u',' + crlf;
    s += QString::number(r.recipe_step_count[i]) + u',';
    for (int k = 0; k < kMaxSteps; ++k) {
        const QString setpoint = setpoint_text(r.recipe_step_setpoint[i][k]);
        if (!is_plain_decimal(setpoint)) return std::nullopt; // infinity or not a number
        s += crlf + QString::number(r.recipe_step_activity[i][k]) + u',' + crlf + setpoint;
        s += k + 1 < kMaxSteps ? QStringLiteral(",") : QStringLiteral(");");
    }
    return s;
}

std::optional<QString> save_recipe_statement(const Workspace& ws, int n) {
    const std::optional<QString> replace = recipe_statement(ws, n);
    if (!replace) return std::nullopt;
    return replacing_row("Recipes", n, *replace);
}

bool save_recipe(Connection& w, const Workspace& ws, int n) {
    return exec_store_statement(w, save_recipe_statement(ws, n), QLatin1String(kModifyFailed));
}

bool save_recipe(Database& db, const Workspace& ws, int n) {
    return exec_store_statement(db, ws.filename, save_recipe_statement(ws, n), QLatin1String(kModifyFailed));
}

QString delete_recipes_statement(int n) {
    // Rows beyond the recipes the program loads (other numbers, texts) were never shown: they stay.
    return QStringLiteral("DELETE FROM Recipes WHERE id >= %1 AND id <= %2;").arg(n).arg(kMaxRecipes);
}

bool delete_recipes_from(Connection& w, int n) {
    return exec_store_statement(w, delete_recipes_statement(n), QStringLiteral("Database: Error Delete Recipes"));
}

bool delete_recipes_from(Database& db, const Workspace& ws, int n) {
    return exec_store_statement(db, ws.filename, delete_recipes_statement(n),
                                QStringLiteral("Database: Error Delete Recipes"));
}

int count_recipes(Database&, const Workspace& ws) {
    WriteConnection w(ws.filename);
    if (!w.ok()) {
        w.finish();
        log_database(QStringLiteral("Database: Error Reading Number of Recipes"));
        return 0;
    }
    // Recipe n is row id = n: the list reaches the highest number, so a gap keeps the recipes after it.
    int last = 0;
    Statement stmt;
    int rc = SQLITE_ERROR;
    const QString sql = QStringLiteral("SELECT max(id) FROM Recipes WHERE typeof(id) = 'integer' AND id BETWEEN 1 AND %1;")
                            .arg(kMaxRecipes);
    if (w.connection().prepare(sql, stmt)) {
        while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) last = sqlite3_column_int(stmt.get(), 0);
    } else {
        rc = w.connection().error_code();
    }
    const QString error = w.connection().error_message();
    stmt.reset();
    if (rc != SQLITE_DONE) {
        log_database(QStringLiteral("Database: Count Error - ") + error);
        last = 0;
    }
    if (!w.finish()) {
        log_database(QStringLiteral("Database: Error Reading Number of Recipes"));
        return 0;
    }
    return last;
}

bool load_recipe(Database& db, Workspace& ws, int n) {
    if (!valid_number(n)) return false;
    ReadingConnection& reader = db.FDatabase();
    Statement stmt;
    if (!reader.prepare(select_statement(n), stmt)) {
        log_database(QStringLiteral("Database: Error Reading Recipes"));
        return false;
    }
    RecipeTables& r = ws.recipes;
    const int i = n - 1;
    // A table without a primary key may hold the number more than once: the first row is shown,
    // and the save leaves one row.
    const int rc = reader.step(stmt);
    if (rc == SQLITE_DONE) return true;
    if (rc != SQLITE_ROW) {
        log_database(QStringLiteral("Database: Error Reading Recipes"));
        return false;
    }
    const QString name = stmt.column_text(1);
    QString refused = cell_refused(stmt);
    ws.recipes.recipe_not_loaded[i] = !refused.isEmpty();
    if (!refused.isEmpty()) {
        // Nothing of the row is taken but its name, so that the user can tell which recipe it is.
        r.clear_recipe(n);
        r.recipe_not_loaded[i] = true;
        r.recipe_names[i] = from_cp1252(to_cp1252(name));
        ws.List_Formula.set_caption(i, text(T_RicettaNonCaricata).arg(name));
        log_database(QStringLiteral("Database: Recipe %1 not loaded - %2").arg(n).arg(refused));
        return false;
    }
    ws.List_Formula.set_caption(i, name);
    r.recipe_names[i] = from_cp1252(to_cp1252(name));
    const int steps = int(sqlite3_column_double(stmt.get(), 2));
    r.recipe_step_count[i] = uint8_t(steps);
    for (int k = 1; k <= steps; ++k) {
        r.recipe_step_activity[i][k - 1] = uint8_t(*step_activity(stmt, 2 * k + 1));
        r.recipe_step_setpoint[i][k - 1] = *step_setpoint(stmt, 2 * k + 2);
    }
    return true;
}

void compare_recipe(Database& db, Workspace& ws, int n) {
    // A recipe not loaded holds nothing of the file to compare with.
    if (!valid_number(n) || ws.recipes.recipe_not_loaded[n - 1]) return;
    bool missing = true;
    ReadingConnection& reader = db.FDatabase();
    Statement stmt;
    RecipeMarks& marks = ws.recipe_marks[n - 1];
    const RecipeTables& r = ws.recipes;
    const int i = n - 1;
    if (reader.prepare(select_statement(n), stmt)) {
        int rc;
        while ((rc = reader.step(stmt)) == SQLITE_ROW) {
            missing = false;
            if (r.recipe_names[i] != stmt.column_text(1)) {
                ws.recipes_modified = true;
                mark_difference(marks.name, ws.mark_value);
            } else {
                marks.name = 0;
            }
            try {
                for (int cell = 1; cell <= 2 * kMaxSteps; ++cell) {
                    const int step = (cell + 1) / 2 - 1;
                    const bool activity = cell % 2 == 1;
                    const double working =
                        activity ? double(r.recipe_step_activity[i][step]) : r.recipe_step_setpoint[i][step];
                    const double stored = parse_float(stmt.column_text(cell + 2));
                    uint8_t& mark = activity ? marks.activity[step] : marks.setpoint[step];
                    if (working != stored) {
                        ws.recipes_modified = true;
                        mark_difference(mark, ws.mark_value);
                    } else {
                        mark = 0;
                    }
                }
            } catch (const ConversionError&) {
                // Not a number on one side: left as it was compared so far.
            }
        }
        if (rc != SQLITE_DONE) log_database(QStringLiteral("Database: Error Comparing Recipes"));
    } else {
        log_database(QStringLiteral("Database: Error Comparing Recipes"));
    }
    if (missing) ws.recipes_modified = true;
}

} // namespace mixora
