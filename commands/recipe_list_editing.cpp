/*
 * Handles the recipe list's clicks, keys and context-menu commands on the working copy, keeping
 * list item n - 1 and table slot n in step. Insert, delete and move change the list first, then
 * copy, clear or swap the matching slots across all five recipe tables. Each ends in show_recipe,
 * which refills SG2 and sets current_recipe. The footer and context-menu commands first pass
 * refuse_while_editing.
 */
#include "recipe_list_editing.h"

#include "editor_guard.h"
#include "front.h"
#include "texts.h"
#include "workspace.h"

#include <Qt>

namespace mixora {
namespace {

// Number of recipes PageUp and PageDown move by.
constexpr int kPageStep = 5;

// Recipe `to` takes over name, step count, steps and setpoints of recipe `from` (1-based).
void copy_recipe(RecipeTables& r, int from, int to) {
    r.recipe_names[to - 1] = r.recipe_names[from - 1];
    r.recipe_step_count[to - 1] = r.recipe_step_count[from - 1];
    r.recipe_step_activity[to - 1] = r.recipe_step_activity[from - 1];
    r.recipe_step_setpoint[to - 1] = r.recipe_step_setpoint[from - 1];
    // The not-loaded mark travels with the recipe, so a recipe whose steps stayed in the file
    // keeps that mark in its new slot.
    r.recipe_not_loaded[to - 1] = r.recipe_not_loaded[from - 1];
}

// The same five tables as copy_recipe, exchanged in place so that neither recipe is lost; a and b
// are 1-based.
void swap_recipes(RecipeTables& r, int a, int b) {
    std::swap(r.recipe_names[a - 1], r.recipe_names[b - 1]);
    std::swap(r.recipe_step_count[a - 1], r.recipe_step_count[b - 1]);
    std::swap(r.recipe_step_activity[a - 1], r.recipe_step_activity[b - 1]);
    std::swap(r.recipe_step_setpoint[a - 1], r.recipe_step_setpoint[b - 1]);
    std::swap(r.recipe_not_loaded[a - 1], r.recipe_not_loaded[b - 1]);
}

void show_and_clear_step_selection(Database& db, Workspace& ws, int n) {
    show_recipe(db, ws, n);
    ws.SG2.clear_selection();
    ws.SG2.refresh();
}

} // namespace

void List_FormulaItemClick(Database& db, Workspace& ws, int index) {
    show_and_clear_step_selection(db, ws, index + 1);
}

void List_FormulaRightMouseDown(Database& db, Workspace& ws, int index) {
    if (index < 0 || index >= ws.recipe_count()) {
        // Below the last item: nothing selected, no steps shown.
        ws.List_Formula.set_item_index(-1);
        // Row count 1 leaves only row 0, which show_recipe never fills with a step.
        ws.SG2.set_row_count(1);
        ws.current_recipe = 0;
        ws.SG2.clear_selection();
        ws.SG2.refresh();
        return;
    }
    ws.List_Formula.set_item_index(index);
    show_and_clear_step_selection(db, ws, index + 1);
}

void List_FormulaFooterClick(Database& db, Workspace& ws, Front& front, const RecipeEditorOpener& open_editor) {
    if (refuse_while_editing(ws, front, EditedData::Recipes)) return;
    // With nothing selected, recipe_InserisciClick places the new recipe after the last one, so it
    // is appended.
    ws.List_Formula.set_item_index(-1);
    ws.recipes_modified = true;
    recipe_InserisciClick(db, ws, front, open_editor);
}

bool List_FormulaKeyDown(Database& db, Workspace& ws, int key) {
    const int count = ws.recipe_count();
    if (count == 0) return false; // no recipe to move to or to compare
    int current = ws.current_recipe;
    // A current_recipe of 0 or past the end, for instance after a right click below the list,
    // starts from recipe 1.
    if (current < 1 || current > count) current = 1;
    bool navigation = true;
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Left: current = qMax(1, current - 1); break;
    case Qt::Key_Down:
    case Qt::Key_Right: current = qMin(count, current + 1); break;
    // From 3, PageUp goes to 1; from 8, to 3. With 12 recipes, PageDown from 9 goes to 12, and
    // from 4 to 9.
    case Qt::Key_PageUp: current = current <= kPageStep ? 1 : current - kPageStep; break;
    case Qt::Key_PageDown: current = current + kPageStep >= count ? count : current + kPageStep; break;
    case Qt::Key_Home: current = 1; break;
    case Qt::Key_End: current = count; break;
    default: navigation = false; break;
    }
    // Other keys also reach this point and reset the selection and grid to the clamped recipe, but
    // false lets the list view handle them.
    ws.current_recipe = uint16_t(current);
    ws.List_Formula.set_item_index(current - 1);
    show_recipe(db, ws, current);
    return navigation;
}

void recipe_InserisciClick(Database& db, Workspace& ws, Front& front, const RecipeEditorOpener& open_editor) {
    if (refuse_while_editing(ws, front, EditedData::Recipes)) return;
    const int count = ws.recipe_count();
    if (count >= ws.ident.recipe_capacity || count >= kMaxRecipes) {
        front.message(text(T_ImpossibileAggiungereRicette));
        return;
    }
    int s = ws.List_Formula.item_index();
    // No selection, or one past the end, inserts after the last recipe.
    if (s < 0 || s > count) s = count;
    const QString name = text(T_NuovaRicetta);
    ws.List_Formula.insert(s, name);
    RecipeTables& r = ws.recipes;
    // Runs from the end down so that each slot is copied before it is overwritten. With 3 recipes
    // and s = 1, slot 3 goes to 4, then 2 to 3, which frees slot 2.
    for (int k = count + 1; k >= s + 2; --k) copy_recipe(r, k - 1, k);
    r.clear_recipe(s + 1);
    r.recipe_names[s] = name;
    r.recipe_step_count[s] = 1;
    r.recipe_step_activity[s][0] = 1;
    ws.List_Formula.set_item_index(s);
    ws.current_recipe = uint16_t(s + 1);
    // The editor opens before the grid is filled; with no opener the recipe is only shown.
    if (open_editor) open_editor(s + 1);
    show_recipe(db, ws, s + 1);
}

void recipe_CancellaClick(Database& db, Workspace& ws, Front& front) {
    if (refuse_while_editing(ws, front, EditedData::Recipes)) return;
    const int count = ws.recipe_count();
    const int s = ws.List_Formula.item_index();
    if (s < 0 || s >= count) return;
    ws.List_Formula.remove(s);
    ws.recipes_modified = true;
    RecipeTables& r = ws.recipes;
    // With 4 recipes and s = 1, slot 3 goes to 2 and slot 4 to 3.
    for (int k = s + 1; k <= count - 1; ++k) copy_recipe(r, k + 1, k);
    // The slot after the new last recipe belongs to no recipe any more.
    r.clear_recipe(count);
    // The selection stays on the same position, which now holds the next recipe, or is dropped
    // when the last item was removed.
    ws.List_Formula.set_item_index(s < count - 1 ? s : -1);
    // After the last item is removed, s + 1 lies past the list, so show_recipe skips the
    // comparison and shows the cleared slot.
    show_recipe(db, ws, s + 1);
}

void recipe_SpostaSuClick(Database& db, Workspace& ws, Front& front) {
    if (refuse_while_editing(ws, front, EditedData::Recipes)) return;
    const int s = ws.List_Formula.item_index();
    if (s < 1 || s >= ws.recipe_count()) return;
    ws.List_Formula.move(s, s - 1);
    // List index s is recipe s + 1, so it swaps with recipe s, the one above it.
    swap_recipes(ws.recipes, s, s + 1);
    show_recipe(db, ws, s + 1);
}

void recipe_SpostaGiuClick(Database& db, Workspace& ws, Front& front) {
    if (refuse_while_editing(ws, front, EditedData::Recipes)) return;
    const int s = ws.List_Formula.item_index();
    // The last item cannot move down; recipe s + 1 swaps with recipe s + 2.
    if (s < 0 || s >= ws.recipe_count() - 1) return;
    ws.List_Formula.move(s, s + 1);
    swap_recipes(ws.recipes, s + 1, s + 2);
    show_recipe(db, ws, s + 1);
}

} // namespace mixora
