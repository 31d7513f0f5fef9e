#include "activity_store.h"

#include "database.h"
#include "formats.h"
#include "register_text.h"
#include "schema.h"
#include "workspace.h"

namespace mixora {
namespace {

const char* const kInsertFailed = "Database: Error inserting Activity";

// The display and stored lists of a choice column; nullptr for other columns.
const ChoiceList* choice_list(const Workspace& ws, int col) {
    switch (col) {
    case COL_Activity: return &ws.lists.activity_type;
    case COL_out_h_state:
    case COL_out_s_state: return &ws.lists.output_logic;
    case COL_Riaggancio: return &ws.lists.rehook;
    default: return nullptr;
    }
}

QString select_statement(int n) {
    return QStringLiteral("SELECT * FROM Activity WHERE id = %1;").arg(n);
}

// The display text of a stored choice; a stored text that is no choice stays as it is, so that it
// shows as not valid and is written back unchanged.
QString choice_display(const ChoiceList& list, const QString& stored) {
    const int pos = list.stored.indexOf(stored);
    return pos < 0 ? stored : list.display_at(pos);
}

// Single-byte text in the code page the instrument uses.
QString single_byte(const QString& text) { return from_cp1252(to_cp1252(text)); }

} // namespace

std::optional<QString> activity_statement(const Workspace& ws, int n) {
    QStringList values;
    for (int col = 0; col < kActivityColumns; ++col) {
        QString cell = ws.SG1.cell(n, col);
        if (col == COL_out_slow_2 && ws.SG1.visible_columns() < kActivityColumns) cell = QStringLiteral("0");
        if (const ChoiceList* list = choice_list(ws, col)) {
            // A value that is no choice came from the file as it is and goes back as it came;
            // only an empty cell takes the first choice.
            const int pos = list->position(cell);
            values << quoted(pos >= 0 ? list->stored_at(pos) : cell.isEmpty() ? list->stored_at(0) : cell);
        } else if (col == COL_Name) {
            values << quoted(cell);
        } else {
            if (!is_plain_decimal(cell)) return std::nullopt;
            values << cell;
        }
    }
    QString s = QStringLiteral("REPLACE INTO Activity VALUES (") + values[0] + u',';
    for (int col = 1; col < kActivityColumns - 1; ++col) s += QLatin1String(kCrLf) + values[col] + u',';
    return s + QLatin1String(kCrLf) + values.last() + QStringLiteral(");");
}

std::optional<QString> save_activity_statement(const Workspace& ws, int n) {
    const std::optional<QString> replace = activity_statement(ws, n);
    if (!replace) return std::nullopt;
    return replacing_row("Activity", n, *replace);
}

bool save_activity(Connection& w, const Workspace& ws, int n) {
    return exec_store_statement(w, save_activity_statement(ws, n), QLatin1String(kInsertFailed));
}

bool save_activity(Database& db, const Workspace& ws, int n) {
    return exec_store_statement(db, ws.filename, save_activity_statement(ws, n), QLatin1String(kInsertFailed));
}

QString delete_activities_statement(int n) {
    // Rows beyond the activities the program shows were never loaded: they are not its to delete.
    return QStringLiteral("DELETE FROM Activity WHERE id >= %1 AND id <= %2;").arg(n).arg(kMaxActivities);
}

bool delete_activities_from(Connection& w, int n) {
    return exec_store_statement(w, delete_activities_statement(n), QStringLiteral("Database: Error Deleting Activity"));
}

bool delete_activities_from(Database& db, const Workspace& ws, int n) {
    return exec_store_statement(db, ws.filename, delete_activities_statement(n),
                                QStringLiteral("Database: Error Deleting Activity"));
}

void load_activity(Database& db, Workspace& ws, int n) {
    if (n < 1 || n > kMaxActivities) return;
    ReadingConnection& reader = db.FDatabase();
    Statement stmt;
    if (!reader.prepare(select_statement(n), stmt)) {
        log_database(QStringLiteral("Database: Error Reading Activity"));
        return;
    }
    int rc;
    int rows = 0;
    // A table without a primary key may hold the number more than once: the first row is shown,
    // and the save leaves one row.
    while ((rc = reader.step(stmt)) == SQLITE_ROW && ++rows == 1) {
        // Cells outside the grid do not exist here; the row is made for the loaded activity.
        if (ws.SG1.row_count() <= n) ws.SG1.set_row_count(n + 1);
        for (int col = 0; col < kActivityColumns; ++col) {
            const QString text = stmt.column_text(col);
            const ChoiceList* list = choice_list(ws, col);
            ws.SG1.set_cell(n, col, list ? choice_display(*list, text) : text);
            if (col == COL_Name) ws.activity_names[n - 1] = single_byte(text);
        }
    }
    if (rows <= 1 && rc != SQLITE_DONE) log_database(QStringLiteral("Database: Error Reading Activity"));
}

bool compare_activity_field(Database& db, const Workspace& ws, int n, int f) {
    if (f < 1 || f > kActivityFields) return false;
    ReadingConnection& reader = db.FDatabase();
    Statement stmt;
    bool result = false;
    if (!reader.prepare(select_statement(n), stmt)) {
        log_database(QStringLiteral("Database: Error Comparing Activity"));
        return false;
    }
    // The first row, as the load shows it.
    const int rc = reader.step(stmt);
    if (rc == SQLITE_ROW) {
        const QString g = ws.SG1.cell(n, f);
        QString s = stmt.column_text(f);
        if (const ChoiceList* list = choice_list(ws, f)) {
            result = g == choice_display(*list, s);
        } else if (f == COL_Name || f == COL_out_slow_2) {
            result = g == s;
        } else if (!g.isEmpty()) {
            try {
                result = parse_float(g) == parse_float(s);
            } catch (const ConversionError&) {
                // Not a number on one side: left as it was compared so far.
            }
        }
    }
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) log_database(QStringLiteral("Database: Error Comparing Activity"));
    return result;
}

} // namespace mixora
