/*
 * Moves the Workspace's parameter controls to and from row id 1 of the Parameters table, where
 * column p holds parameter p as text. parameter_stored_value decides each stored text, and
 * parameters_statement builds one REPLACE from those texts. load_parameters sets the controls from
 * the stored row, and compare_parameter marks a control whose value differs from the file's. A
 * list control stores either its item index (input functions 20–25) or its choice list's stored
 * text, and a text matching no choice passes through unchanged in both directions.
 */
#include "parameter_store.h"

#include "database.h"
#include "formats.h"
#include "workspace.h"

namespace mixora {
namespace {

const char* const kSaveFailed = "Database: Error Saving Parameters";
const char* const kReadFailed = "Database: Error Reading Parameters";
const char* const kSelect = "SELECT * FROM Parameters WHERE id = 1;";

// The stored list of a choice parameter other than the input functions.
const ChoiceList* choice_list(const Workspace& ws, int p) {
    switch (parameter_def(p).choices) {
    case ChoiceSource::ModoDos: return &ws.lists.modo_dos;
    case ChoiceSource::ModoCorr: return &ws.lists.modo_corr;
    case ChoiceSource::ModoTimer: return &ws.lists.modo_timer;
    case ChoiceSource::OnOff: return &ws.lists.on_off;
    default: return nullptr;
    }
}

bool is_input_function(int p) { return p >= 20 && p <= 25; }

// Normalises a number's text by parsing and formatting it, so "5" and "5.0" come out alike; text
// that is not a number can throw, which compare_parameter catches.
QString general_number(const QString& text) { return format_general(parse_float(text)); }

// Used for parameter 17: "5" becomes "5.0", while "5.25" is left as it is.
QString with_decimal_point(QString text) {
    if (!text.contains(u'.')) text += QStringLiteral(".0");
    return text;
}

// A list control showing a text that is none of its choices: a value the file held as it is
// (shown as not valid), written back unchanged.
bool holds_no_choice(const Workspace& ws, int p) {
    return parameter_def(p).control_kind == ControlKind::Combo && ws.parameters.item_index(p) < 0 &&
           !ws.parameters.text(p).isEmpty();
}

} // namespace

// No selection (-1) is stored as the first item, index 0. An input function stores its index as a
// number, a choice list stores its stored text at that index, and any other control stores its
// text.
QString parameter_stored_value(const Workspace& ws, int p) {
    if (holds_no_choice(ws, p)) return ws.parameters.text(p);
    const int selected = qMax(ws.parameters.item_index(p), 0);
    if (is_input_function(p)) return QString::number(selected);
    if (const ChoiceList* list = choice_list(ws, p)) return list->stored_at(selected);
    return ws.parameters.text(p);
}

QString parameters_statement(const Workspace& ws) {
    // The id 1 comes first, then kParameterCount quoted values in parameter order, matching the
    // table's column positions.
    QString s = QStringLiteral("REPLACE INTO Parameters VALUES (1,");
    for (int p = 1; p <= kParameterCount; ++p) {
        s += quoted(parameter_stored_value(ws, p));
        if (p < kParameterCount) s += u',';
    }
    return s + QStringLiteral(");");
}

bool save_parameters(Connection& w, const Workspace& ws) {
    return exec_store_statement(w, replacing_row("Parameters", 1, parameters_statement(ws)), QLatin1String(kSaveFailed));
}

bool save_parameters(Database& db, const Workspace& ws) {
    return exec_store_statement(db, ws.filename, replacing_row("Parameters", 1, parameters_statement(ws)),
                                QLatin1String(kSaveFailed));
}

// Resets every control first: list controls to item 0, header and code texts (27–39) to empty, and
// all others to "0". A missing row or a failed step therefore leaves these defaults.
void load_parameters(Database& db, Workspace& ws) {
    ReadingConnection& reader = db.FDatabase();
    Statement stmt;
    if (!reader.prepare(QLatin1String(kSelect), stmt)) {
        log_database(QLatin1String(kReadFailed));
        return;
    }
    ParameterControls& controls = ws.parameters;
    for (int p = 1; p <= kParameterCount; ++p) {
        if (parameter_def(p).control_kind == ControlKind::Combo)
            controls.set_item_index(p, 0);
        else
            controls.set_text(p, p >= 27 && p <= 39 ? QString() : QStringLiteral("0"));
    }
    // The first row with id 1, as a table without a primary key may hold more.
    const int rc = reader.step(stmt);
    if (rc == SQLITE_ROW) {
        for (int p = 1; p <= kParameterCount; ++p) {
            const QString s = stmt.column_text(p);
            if (p == 17) {
                controls.set_text(p, with_decimal_point(s));
            } else if (is_input_function(p)) {
                bool ok = true;
                int position = -1;
                try {
                    position = parse_integer(s);
                } catch (const ConversionError&) {
                    ok = false;
                }
                // A stored -1 selects the first item; a non-number, a negative index or an index
                // past the list keeps the raw text, which is shown as not valid.
                if (ok && position == -1)
                    controls.set_item_index(p, 0);
                else if (ok && position >= 0 && position < controls.control(p).items.size())
                    controls.set_item_index(p, position);
                else
                    controls.set_text(p, s); // no choice: shown as not valid, kept as it is
            } else if (const ChoiceList* list = choice_list(ws, p)) {
                // Looks up the exact stored text; when nothing matches, the text is kept as it is.
                const int position = list->stored.indexOf(s);
                if (position >= 0)
                    controls.set_item_index(p, position);
                else
                    controls.set_text(p, s);
            } else {
                controls.set_text(p, s);
            }
        }
    }
    // SQLITE_DONE means there is no row with id 1, which is not logged as an error.
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) log_database(QLatin1String(kReadFailed));
}

// Each row with id 1 sets the mark again, so with duplicate rows the last one decides; no row at
// all marks the parameter as differing. parameters_modified is only ever set here, never cleared.
void compare_parameter(Database& db, Workspace& ws, int p) {
    if (p < 1 || p > kParameterCount) return;
    ParameterControls& controls = ws.parameters;
    const int difference_mark = ws.mark_value;
    bool missing = true;
    ReadingConnection& reader = db.FDatabase();
    Statement stmt;
    bool failed = !reader.prepare(QLatin1String(kSelect), stmt);
    if (!failed) {
        int rc;
        while ((rc = reader.step(stmt)) == SQLITE_ROW) {
            missing = false;
            QString s = stmt.column_text(p);
            QString g;
            try {
                // Brings both sides to one form: raw text for unmatched list texts and for the
                // header and code fields, stored choice text for lists, and normalised numbers
                // otherwise.
                if (holds_no_choice(ws, p)) {
                    g = controls.text(p);
                } else if (choice_list(ws, p)) {
                    g = parameter_stored_value(ws, p);
                } else if (p == 17) {
                    s = general_number(with_decimal_point(s));
                    g = general_number(controls.text(p));
                } else if (is_input_function(p)) {
                    s = general_number(s);
                    // An empty list (no instrument identified yet) is saved as its first entry.
                    const bool empty = controls.item_index(p) < 0 && controls.text(p).isEmpty();
                    g = format_general(empty ? 0 : controls.item_index(p));
                } else if (p >= 27 && p <= 39) {
                    g = controls.text(p);
                } else {
                    s = general_number(s);
                    g = general_number(controls.text(p));
                }
                if (s == g) {
                    controls.set_mark(p, 0);
                } else {
                    ws.parameters_modified = true;
                    controls.set_mark(p, difference_mark);
                }
            } catch (const ConversionError&) {
                // Not a number on one side: left as it was compared so far.
            }
        }
        // Any step result other than the end of the rows counts as a failure and is logged.
        failed = rc != SQLITE_DONE;
    }
    if (failed) log_database(QStringLiteral("Database: Error Comparing Parameters"));
    if (missing) {
        ws.parameters_modified = true;
        controls.set_mark(p, difference_mark);
    }
}

} // namespace mixora
