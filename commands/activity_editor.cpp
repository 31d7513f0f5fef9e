/*
 * Backs the activity editor without its widgets: each SG1 column maps to a field kind, and that
 * kind decides the text an empty cell shows, the typing limit and the check a saved value must
 * pass. activity_editor_show copies row n into a form and fills empty cells with defaults.
 * activity_editor_save checks the required fields first. It then builds the new row from the
 * form's shown fields and the row's own hidden fields, and checks the shown ones. Only after all
 * checks pass does it write the row, the name list and the marks, and redraw the current recipe.
 * The layout, taken from the instrument identification, decides whether Corr_Volo, Riaggancio and
 * out_slow_2 count as shown.
 */
#include "activity_editor.h"

#include "activity_store.h"
#include "editor_guard.h"
#include "front.h"
#include "identification.h"
#include "instrument_text.h"
#include "recipe_view.h"
#include "register_text.h"
#include "texts.h"
#include "value_checks.h"
#include "workspace.h"

namespace mixora {
namespace {

// The kind of a column selects its empty-cell default, its typing limit, whether a decimal comma
// is turned into a point on save, and which range check applies.
enum class FieldKind { Text, Choice, Weight, Tenths, Correction, Number, Output };

// Any column not listed here, COL_input among them, is a plain Number.
FieldKind field_kind(int col) {
    switch (col) {
    case COL_Name: return FieldKind::Text;
    case COL_Activity:
    case COL_out_h_state:
    case COL_out_s_state:
    case COL_Riaggancio: return FieldKind::Choice;
    case COL_Preset:
    case COL_Fly:
    case COL_Tolerance: return FieldKind::Weight;
    case COL_Waittime:
    case COL_Timeout:
    case COL_Spill_On:
    case COL_Spill_Off: return FieldKind::Tenths;
    case COL_Corr_Volo: return FieldKind::Correction;
    case COL_out_high:
    case COL_out_slow:
    case COL_out_slow_2: return FieldKind::Output;
    default: return FieldKind::Number;
    }
}

// Activity and Riaggancio have their own lists; every other column that reaches here gets the
// output-logic list, which is meant for the two state columns.
const ChoiceList& choice_list(const Workspace& ws, int col) {
    if (col == COL_Activity) return ws.lists.activity_type;
    if (col == COL_Riaggancio) return ws.lists.rehook;
    return ws.lists.output_logic;
}

// The text an empty cell shows, and what a hidden field gets when its cell holds no value.
QString default_text(const Workspace& ws, int col) {
    switch (field_kind(col)) {
    // An empty choice cell shows the list's first item, so the editor always opens on a valid
    // choice.
    case FieldKind::Choice: return choice_list(ws, col).display_at(0);
    case FieldKind::Correction: return QStringLiteral("0.0");
    case FieldKind::Text: return {};
    default: return QStringLiteral("0");
    }
}

// Corr_Volo and Riaggancio share one flag, because both arrive together with the same release.
bool shown(const ActivityEditorLayout& layout, int col) {
    if (col == COL_Corr_Volo || col == COL_Riaggancio) return layout.correction_shown;
    if (col == COL_out_slow_2) return layout.out_slow_2_shown;
    return true;
}

// Weight, Tenths, Correction, Number and Output are all numeric here, so each of them passes
// through typed_decimal on save.
bool numeric(int col) {
    const FieldKind kind = field_kind(col);
    return kind != FieldKind::Text && kind != FieldKind::Choice;
}

// The message for a value field `col` of activity n cannot keep; empty when it can.
QString value_problem(const Workspace& ws, int n, int col, const QString& value) {
    const QString caption = activity_headers().value(col);
    // The location part of every message, for example the activity text followed by " 3" for row
    // 3.
    const QString where = text(T_Attivita) + u' ' + QString::number(n);
    switch (field_kind(col)) {
    case FieldKind::Text: {
        QString why;
        // Text is checked in two steps: first the characters the instrument can hold, then the
        // length against kActivityNameLength.
        if (!fits_instrument_text(value, &why, true))
            return where + QStringLiteral(", ") + caption + QStringLiteral(": ") + why;
        return value.size() > kActivityNameLength ? range_message(caption, value, where, text(T_CaratteriMassimi).arg(kActivityNameLength)) : QString();
    }
    case FieldKind::Choice: {
        const int pos = choice_list(ws, col).position(value);
        // An empty value is refused even when the list could place it, so a blank choice never
        // saves.
        return pos < 0 || value.isEmpty()
                   ? text(T_SceltaNonValida) + QStringLiteral(" - ") + where + QStringLiteral(", ") + caption +
                         QStringLiteral(": ") + value
                   : QString();
    }
    case FieldKind::Weight: return weight_problem(value, ws.ident, caption, where);
    // 6553.5 in tenths is 65535, the top of the unsigned 16-bit range the transfer encoder allows
    // for tenths fields.
    case FieldKind::Tenths: return tenths_problem(value, caption, 6553.5, where);
    case FieldKind::Correction: return tenths_problem(value, caption, 100.0, where);
    case FieldKind::Number:
    case FieldKind::Output: return number_problem(value, caption, where);
    }
    return {};
}

// The fields that must not be empty, in the order they are checked.
constexpr int kRequired[] = {COL_Name,    COL_Activity, COL_Preset,      COL_Fly,         COL_Tolerance,
                             COL_Waittime, COL_Timeout,  COL_out_high,    COL_out_slow,    COL_out_h_state,
                             COL_out_s_state, COL_input, COL_Spill_On,    COL_Spill_Off};

} // namespace

// The initializers follow the struct's field order: correction fields from release 11, out_slow_2
// from release 17.
ActivityEditorLayout activity_editor_layout(const Identification& ident) {
    return {ident.release_at_least(11), ident.release_at_least(17)};
}

QStringList activity_type_items(const Workspace& ws) { return ws.lists.activity_type.display; }

// Output fields take at most 2 characters while typing. Weights and times have no typing limit and
// are checked only on save.
int activity_field_length(int col) {
    switch (field_kind(col)) {
    case FieldKind::Text: return kActivityNameLength;
    case FieldKind::Output: return 2;
    default: return 0;
    }
}

ActivityForm activity_editor_show(const Workspace& ws, int n) {
    ActivityForm form;
    // An empty or non-numeric id cell gives 0 from toInt, so the row index n is used instead.
    form.number = ws.SG1.cell(n, COL_id).toInt();
    if (form.number < 1) form.number = n;
    // Column 0 is the id, not an editable field, so the loop starts at 1.
    for (int col = 1; col < kActivityColumns; ++col) {
        const QString cell = ws.SG1.cell(n, col);
        form.texts[col] = cell.isEmpty() ? default_text(ws, col) : cell;
    }
    return form;
}

ActivitySaveResult activity_editor_save(Database& db, Workspace& ws, Front& front, const ActivityForm& form) {
    if (refuse_while_transfer(ws, front)) return {};
    const int n = form.number;
    // A number outside the current rows returns saved false with field 0, which means no cursor
    // target.
    if (n < 1 || n > ws.activity_count()) return {};
    const ActivityEditorLayout layout = activity_editor_layout(ws.ident);

    // kRequired holds none of the generation-dependent fields, so this check never refuses on a
    // field the layout hides.
    for (int col : kRequired)
        if (form.texts[col].isEmpty()) {
            front.message(text(T_CompilareTuttiICampi));
            return {false, col};
        }

    // The row as it will be: hidden fields keep the row's texts, or a default where the row has
    // no value the file could take.
    QStringList row = ws.SG1.row(n);
    while (row.size() < kActivityColumns) row << QString();
    // Example: when Corr_Volo is hidden and the row's cell is empty, the check fails, so it
    // becomes "0.0". A hidden field can then never block the save.
    for (int col = 1; col < kActivityColumns; ++col) {
        if (shown(layout, col)) {
            // A decimal comma is the point people type.
            row[col] = numeric(col) ? typed_decimal(form.texts[col]) : form.texts[col];
        } else if (!value_problem(ws, n, col, row[col]).isEmpty()) {
            row[col] = default_text(ws, col);
        }
    }
    // The shown fields are checked only once the whole row is built. The first problem in column
    // order wins, and nothing has been written yet, so a refusal leaves SG1 untouched.
    for (int col = 1; col < kActivityColumns; ++col) {
        if (!shown(layout, col)) continue;
        const QString problem = value_problem(ws, n, col, row[col]);
        if (!problem.isEmpty()) {
            front.message(problem);
            return {false, col};
        }
    }

    // The flag is set only on a real difference; saving an unchanged row leaves
    // activities_modified as it was.
    if (row != ws.SG1.row(n)) ws.activities_modified = true;
    ws.SG1.set_row(n, row);
    // The round trip stores the name as it comes back from cp1252, which is the encoding the file
    // keeps.
    ws.activity_names[n - 1] = from_cp1252(to_cp1252(row[COL_Name]));
    // Example: Preset stored as 100 and saved as 120 turns mark 0 into 2. Saving 100 again sets it
    // back to 0. A mark that is already 1 or 2 stays while the field still differs.
    for (int f = 1; f <= kActivityFields; ++f) {
        if (compare_activity_field(db, ws, n, f))
            ws.set_activity_mark(n, f, 0);
        else if (ws.activity_mark(n, f) == 0)
            ws.set_activity_mark(n, f, 2);
    }
    // Redrawn so that the recipe view shows the new name and values.
    show_recipe(db, ws, ws.current_recipe);
    return {true, 0};
}

} // namespace mixora
