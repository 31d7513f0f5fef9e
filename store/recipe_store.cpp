#include "recipe_store.h"

#include "database.h"
#include "formats.h"
#include "register_text.h"
#include "schema.h"
#include "workspace.h"

#include <QLocale>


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

bool save_recipe(Connection& w, const Workspace& ws, int n) {
    return exec_store_statement(w, recipe_statement(ws, n), QLatin1String(kModifyFailed));
}

bool save_recipe(Database&, const Workspace& ws, int n) {
    return exec_store_statement(ws.filename, recipe_statement(ws, n), QLatin1String(kModifyFailed));
}

QString delete_recipes_statement(int n) {
    return QStringLiteral("DELETE FROM Recipes WHERE id >= %1;").arg(n);
}

bool delete_recipes_from(Connection& w, int n) {
    return exec_store_statement(w, delete_recipes_statement(n), QStringLiteral("Database: Error Delete Recipes"));
}

bool delete_recipes_from(Database&, const Workspace& ws, int n) {
    return exec_store_statement(ws.filename, delete_recipes_statement(n),
                                QStringLiteral("Database: Error Delete Recipes"));
}

int count_recipes(Database&, const Workspace& ws) {
    WriteConnection w(ws.filename);
    if (!w.ok()) {
        w.finish();
        log_database(QStringLiteral("Database: Error Reading Number of Recipes"));
        return 0;
    }
    int rows = 0;
    Statement stmt;
    int rc = SQLITE_ERROR;
    if (w.connection().prepare(QStringLiteral("SELECT * FROM Recipes"), stmt)) {
        while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) ++rows;
    }
    stmt.reset();
    if (rc != SQLITE_DONE) {
        log_database(QStringLiteral("Database: Count Error - ") + w.connection().error_message());
        rows = 0;
    }
    if (!w.finish()) {
        log_database(QStringLiteral("Database: Error Reading Number of Recipes"));
        return 0;
    }
    return rows;
}

void load_recipe(Database& db, Workspace& ws, int n) {
    if (!valid_number(n)) return;
    ReadingConnection& reader = db.FDatabase();
    Statement stmt;
    if (!reader.prepare(select_statement(n), stmt)) {
        log_database(QStringLiteral("Database: Error Reading Recipes"));
        return;
    }
    RecipeTables& r = ws.recipes;
    const int i = n - 1;
    int rc;
    while ((rc = reader.step(stmt)) == SQLITE_ROW) {
        const QString name = stmt.column_text(1);
        ws.List_Formula.set_caption(i, name);
        r.recipe_names[i] = from_cp1252(to_cp1252(name));
        try {
            const int steps = parse_integer(stmt.column_text(2));
            // A count beyond the table's twenty steps comes from another program; reading it
            // would run past the step columns and the step arrays.
            if (steps < 0 || steps > kMaxSteps) throw ConversionError(integer_error(stmt.column_text(2)));
            r.recipe_step_count[i] = uint8_t(steps);
            for (int k = 1; k <= steps; ++k) {
                r.recipe_step_activity[i][k - 1] = uint8_t(parse_integer(stmt.column_text(2 * k + 1)));
                r.recipe_step_setpoint[i][k - 1] = parse_float(stmt.column_text(2 * k + 2));
            }
        } catch (const ConversionError&) {
            db.process_events();
        }
    }
    if (rc != SQLITE_DONE) log_database(QStringLiteral("Database: Error Reading Recipes"));
}

void compare_recipe(Database& db, Workspace& ws, int n) {
    if (!valid_number(n)) return;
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
                db.process_events();
            }
        }
        if (rc != SQLITE_DONE) log_database(QStringLiteral("Database: Error Comparing Recipes"));
    } else {
        log_database(QStringLiteral("Database: Error Comparing Recipes"));
    }
    if (missing) ws.recipes_modified = true;
}

} // namespace mixora
