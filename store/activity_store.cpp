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

// Single-byte text in the code page the instrument uses.
QString single_byte(const QString& text) { return from_cp1252(to_cp1252(text)); }

} // namespace

std::optional<QString> activity_statement(const Workspace& ws, int n) {
    QStringList values;
    for (int col = 0; col < kActivityColumns; ++col) {
        QString cell = ws.SG1.cell(n, col);
        if (col == COL_out_slow_2 && ws.SG1.visible_columns() < kActivityColumns) cell = QStringLiteral("0");
        if (const ChoiceList* list = choice_list(ws, col)) {
            const int pos = list->position(cell);
            values << quoted(list->stored_at(pos < 0 ? 0 : pos));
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

bool save_activity(Connection& w, const Workspace& ws, int n) {
    return exec_store_statement(w, activity_statement(ws, n), QLatin1String(kInsertFailed));
}

bool save_activity(Database&, const Workspace& ws, int n) {
    return exec_store_statement(ws.filename, activity_statement(ws, n), QLatin1String(kInsertFailed));
}

QString delete_activities_statement(int n) {
    return QStringLiteral("DELETE FROM Activity WHERE id >= %1;").arg(n);
}

bool delete_activities_from(Connection& w, int n) {
    return exec_store_statement(w, delete_activities_statement(n), QStringLiteral("Database: Error Deleting Activity"));
}

bool delete_activities_from(Database&, const Workspace& ws, int n) {
    return exec_store_statement(ws.filename, delete_activities_statement(n),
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
    while ((rc = reader.step(stmt)) == SQLITE_ROW) {
        // Cells outside the grid do not exist here; the row is made for the loaded activity.
        if (ws.SG1.row_count() <= n) ws.SG1.set_row_count(n + 1);
        for (int col = 0; col < kActivityColumns; ++col) {
            const QString text = stmt.column_text(col);
            const ChoiceList* list = choice_list(ws, col);
            ws.SG1.set_cell(n, col, list ? list->stored_to_display(text) : text);
            if (col == COL_Name) ws.activity_names[n - 1] = single_byte(text);
        }
    }
    if (rc != SQLITE_DONE) log_database(QStringLiteral("Database: Error Reading Activity"));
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
    int rc;
    while ((rc = reader.step(stmt)) == SQLITE_ROW) {
        result = false;
        const QString g = ws.SG1.cell(n, f);
        QString s = stmt.column_text(f);
        if (const ChoiceList* list = choice_list(ws, f)) {
            result = g == list->stored_to_display(s);
        } else if (f == COL_Name || f == COL_out_slow_2) {
            result = g == s;
        } else if (!g.isEmpty()) {
            try {
                result = parse_float(g) == parse_float(s);
            } catch (const ConversionError&) {
                db.process_events();
            }
        }
    }
    if (rc != SQLITE_DONE) log_database(QStringLiteral("Database: Error Comparing Activity"));
    return result;
}

} // namespace mixora
