/*
 * Inserts, deletes and moves rows of SG1 and keeps three things aligned with them: the
 * activity_names array, the per-field marks, and recipe step slots that refer to activities by
 * number. After each change it rewrites the id column over the affected range and recomputes those
 * rows' marks against the stored file. It then passes a number mapping to renumber_recipe_steps so
 * that each step follows its activity, sets activities_modified and redraws the current recipe.
 * Each command first passes refuse_while_editing, because an open editor holds a row number that
 * the change would shift.
 */
#include "activity_list_editing.h"

#include "activity_store.h"
#include "editor_guard.h"
#include "front.h"
#include "recipe_view.h"
#include "texts.h"
#include "workspace.h"

namespace mixora {
namespace {

// Marks of fields 1 to 17 of rows first..last: 0 where the row equals the stored activity of
// that number, 1 elsewhere.
void refresh_marks(Database& db, Workspace& ws, int first, int last) {
    // Unlike the editor's save, an existing mark is not kept here: every moved row is compared
    // afresh and gets 0 or 1.
    for (int n = first; n <= last; ++n)
        for (int f = 1; f <= kActivityFields; ++f)
            ws.set_activity_mark(n, f, compare_activity_field(db, ws, n, f) ? 0 : 1);
}

void number_rows(Workspace& ws, int first, int last) {
    // After every change the id cell equals the row's position.
    for (int n = first; n <= last; ++n) ws.SG1.set_cell(n, COL_id, QString::number(n));
}

// A row that no longer holds an activity keeps no marks.
void clear_marks_of(Workspace& ws, int n) {
    for (int f = 1; f <= kActivityFields; ++f) ws.set_activity_mark(n, f, 0);
}

// The first recipe (by number) with a step slot naming `activity`; 0 for none.
int recipe_using(const Workspace& ws, int activity) {
    // Step slots hold activity numbers, with 0 for an empty slot. Since callers ask about rows 1
    // and up, an empty slot never matches.
    for (int r = 1; r <= ws.recipe_count(); ++r)
        for (uint8_t a : ws.recipes.recipe_step_activity[r - 1])
            if (a == activity) return r;
    return 0;
}

// Removes row s; the rows after it, their names and the recipe steps naming them move up.
void remove_activity(Database& db, Workspace& ws, int s) {
    // The count is taken before the removal, so `last` is the old last row, whose name and marks
    // are then cleared.
    const int last = ws.activity_count();
    ws.SG1.remove_row(s);
    // Example with last 5 and s 2: names 3 to 5 move to 2 to 4, and slot 5 is emptied below.
    for (int n = s; n < last; ++n) ws.activity_names[n - 1] = ws.activity_names[n];
    ws.activity_names[last - 1].clear();
    number_rows(ws, s, last - 1);
    refresh_marks(db, ws, s, last - 1);
    clear_marks_of(ws, last);
    // Steps above s drop by one, so 4 becomes 3. Steps naming s itself are left alone; every
    // caller first makes sure no recipe names s.
    renumber_recipe_steps(ws, [s](int a) { return a > s ? a - 1 : a; });
    ws.activities_modified = true;
}

void exchange(Database& db, Workspace& ws, int a, int b) {
    // Both callers pass adjacent rows with a below b.
    ws.SG1.move_row(b, a);
    number_rows(ws, qMin(a, b), qMax(a, b));
    std::swap(ws.activity_names[a - 1], ws.activity_names[b - 1]);
    refresh_marks(db, ws, qMin(a, b), qMax(a, b));
    // Example with a 2 and b 3: steps naming 2 now name 3, and those naming 3 now name 2.
    renumber_recipe_steps(ws, [a, b](int n) { return n == a ? b : n == b ? a : n; });
    ws.activities_modified = true;
}

} // namespace

void renumber_recipe_steps(Workspace& ws, const std::function<int(int)>& map) {
    for (int r = 1; r <= ws.recipe_count(); ++r)
        for (uint8_t& a : ws.recipes.recipe_step_activity[r - 1]) {
            // Empty slots never reach the mapping.
            if (a == 0) continue;
            const int renumbered = map(a);
            // An unchanged number leaves recipes_modified alone, so moving activities no recipe
            // uses does not mark the recipes.
            if (renumbered == a) continue;
            // The result is clamped to 0..kMaxActivities before narrowing to the slot's uint8_t.
            a = uint8_t(qBound(0, renumbered, kMaxActivities));
            ws.recipes_modified = true;
        }
}

void activity_InserisciClick(Database& db, Workspace& ws, Front& front, const ActivityEditorOpener& open_editor) {
    if (refuse_while_editing(ws, front, EditedData::Activities)) return;
    const int count = ws.activity_count();
    if (count >= kMaxActivities) {
        front.message(text(T_ImpossibileAggiungereAttivita));
        return;
    }
    int s = ws.SG1.selection_top();
    // Example: with count 4 and no selection, s becomes 5, so the new row is appended.
    if (s < 1 || s > count) s = count + 1; // no selection: after the last activity
    ws.SG1.insert_row(s);
    // Names are copied from the end backwards so that none is overwritten. With count 4 and s 2,
    // activities 2 to 4 become 3 to 5.
    for (int n = count; n >= s; --n) ws.activity_names[n] = ws.activity_names[n - 1];
    ws.activity_names[s - 1].clear();
    number_rows(ws, s, count + 1);
    refresh_marks(db, ws, s, count + 1);
    // The activity that was at s moves to s+1, so steps naming s or above go up by one.
    renumber_recipe_steps(ws, [s](int a) { return a >= s ? a + 1 : a; });
    ws.activities_modified = true;
    ws.SG1.select_rows(s, s);
    show_recipe(db, ws, ws.current_recipe);
    ws.current_activity = uint16_t(s);
    // Passing true lets the editor call undo_activity_insert when it is cancelled.
    if (open_editor) open_editor(s, true);
}

void activity_CancellaClick(Database& db, Workspace& ws, Front& front) {
    if (refuse_while_editing(ws, front, EditedData::Activities)) return;
    const int s = ws.SG1.selection_top();
    if (s < 1 || s > ws.activity_count()) return;
    // The command is refused with the recipe's number and name, and that recipe is selected and
    // shown so that the user sees where the activity is used.
    if (const int r = recipe_using(ws, s)) {
        front.message(text(T_AttivitaInUso) + QStringLiteral(" ") + QString::number(r) + QStringLiteral(" (") +
                      ws.recipes.recipe_names[r - 1] + QStringLiteral(")"));
        ws.List_Formula.set_item_index(r - 1);
        show_recipe(db, ws, r);
        return;
    }
    remove_activity(db, ws, s);
    // The selection stays at the same position, or moves to the new last row when the last one was
    // deleted.
    ws.SG1.select_rows(qMin(s, ws.activity_count()), qMin(s, ws.activity_count()));
    show_recipe(db, ws, ws.current_recipe);
}

void activity_SpostaSuClick(Database& db, Workspace& ws, Front& front) {
    if (refuse_while_editing(ws, front, EditedData::Activities)) return;
    const int s = ws.SG1.selection_top();
    // Row 1 cannot move up.
    if (s < 2 || s > ws.activity_count()) return;
    exchange(db, ws, s - 1, s);
    ws.SG1.select_rows(s, s);
    show_recipe(db, ws, ws.current_recipe);
}

void activity_SpostaGiuClick(Database& db, Workspace& ws, Front& front) {
    if (refuse_while_editing(ws, front, EditedData::Activities)) return;
    const int s = ws.SG1.selection_top();
    // The last row cannot move down.
    if (s < 1 || s >= ws.activity_count()) return;
    exchange(db, ws, s, s + 1);
    ws.SG1.select_rows(s, s);
    show_recipe(db, ws, ws.current_recipe);
}

bool undo_activity_insert(Database& db, Workspace& ws, Front& front, int row) {
    // The range is checked before the guard, so an out-of-range row returns false without a
    // message.
    if (row < 1 || row > ws.activity_count()) return false;
    if (refuse_while_editing(ws, front, EditedData::Activities)) return false;
    if (const int r = recipe_using(ws, row)) {
        // A recipe came to name the new row meanwhile: it stays, as an empty activity.
        front.message(text(T_AttivitaInUso) + QStringLiteral(" ") + QString::number(r) + QStringLiteral(" (") +
                      ws.recipes.recipe_names[r - 1] + QStringLiteral(")"));
        return false;
    }
    // This is the same removal as delete, so the later activities and the recipe steps naming them
    // go back to their numbers.
    remove_activity(db, ws, row);
    ws.SG1.clear_selection();
    show_recipe(db, ws, ws.current_recipe);
    return true;
}

} // namespace mixora
