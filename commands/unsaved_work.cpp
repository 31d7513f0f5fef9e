/*
 * Works out which kinds of data a command would throw away, by checking each kind's modified flag
 * first and then the change marks of its items. unsaved_kinds looks at all three kinds, while
 * unsaved_replaced narrows the check to one page or to the selected item. Kinds are listed in a
 * fixed order: activities, recipes, parameters.
 */
#include "unsaved_work.h"

#include "file_commands.h"
#include "parameters.h"
#include "texts.h"
#include "workspace.h"

#include <algorithm>

namespace mixora {
namespace {

// An activity counts as changed when any field from 1 to kActivityFields carries a nonzero mark.
bool activity_marked(const Workspace& ws, int n) {
    for (int f = 1; f <= kActivityFields; ++f)
        if (ws.activity_mark(n, f) != 0) return true;
    return false;
}

bool recipe_marked(const Workspace& ws, int r) {
    // An out-of-range number counts as unchanged and keeps the recipe_marks index in bounds; for
    // example, r = 0 is what the Item case passes when item_index() is -1.
    if (r < 1 || r > kMaxRecipes) return false;
    const RecipeMarks& m = ws.recipe_marks[r - 1];
    const auto set = [](uint8_t v) { return v != 0; };
    return m.name != 0 || std::any_of(m.activity.begin(), m.activity.end(), set) ||
           std::any_of(m.setpoint.begin(), m.setpoint.end(), set);
}

bool activities_unsaved(const Workspace& ws) {
    // The flag covers changes that marks do not show, so it is checked first; marks are scanned
    // only for rows 1 to activity_count().
    if (ws.activities_modified) return true;
    for (int n = 1; n <= ws.activity_count(); ++n)
        if (activity_marked(ws, n)) return true;
    return false;
}

bool recipes_unsaved(const Workspace& ws) {
    if (ws.recipes_modified) return true;
    for (int r = 1; r <= ws.recipe_count(); ++r)
        if (recipe_marked(ws, r)) return true;
    return false;
}

bool parameters_unsaved(const Workspace& ws) {
    // Unlike activities and recipes, every control from 1 to kParameterCount is scanned, because
    // the set has no row count.
    if (ws.parameters_modified) return true;
    for (int p = 1; p <= kParameterCount; ++p)
        if (ws.parameters.control(p).mark != 0) return true;
    return false;
}

} // namespace

QStringList unsaved_kinds(const Workspace& ws) {
    QStringList kinds;
    if (activities_unsaved(ws)) kinds << text(T_activities);
    if (recipes_unsaved(ws)) kinds << text(T_recipes);
    if (parameters_unsaved(ws)) kinds << text(T_Parameters);
    return kinds;
}

QStringList unsaved_replaced(const Workspace& ws, Replaces what, int page) {
    switch (what) {
    case Replaces::Everything: return unsaved_kinds(ws);
    case Replaces::Page:
        if (page == kPageActivities) return activities_unsaved(ws) ? QStringList{text(T_activities)} : QStringList{};
        if (page == kPageRecipes) return recipes_unsaved(ws) ? QStringList{text(T_recipes)} : QStringList{};
        // Any page other than activities or recipes is treated as the parameters page.
        return parameters_unsaved(ws) ? QStringList{text(T_Parameters)} : QStringList{};
    case Replaces::Item:
        // Only the selected item's own changes are replaced.
        if (page == kPageActivities) {
            // A selected row outside 1 to activity_count() stands for no activity, so nothing
            // would be lost.
            const int n = ws.SG1.selection_top();
            return n >= 1 && n <= ws.activity_count() && activity_marked(ws, n) ? QStringList{text(T_activities)}
                                                                                 : QStringList{};
        }
        // The list index is 0-based, so it gets one added; recipe_marked turns down numbers
        // outside 1 to kMaxRecipes.
        return recipe_marked(ws, ws.List_Formula.item_index() + 1) ? QStringList{text(T_recipes)} : QStringList{};
    }
    return {};
}

} // namespace mixora
