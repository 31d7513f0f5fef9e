#include "recipe_view.h"

#include "formats.h"
#include "recipe_store.h"
#include "workspace.h"

namespace mixora {

void show_recipe(Database& db, Workspace& ws, int n) {
    const bool valid = n >= 1 && n <= kMaxRecipes;
    // Only a recipe of the list has anything to compare: a number past its end is no change.
    if (valid && n <= ws.List_Formula.count()) compare_recipe(db, ws, n);
    const int steps = valid ? qMin<int>(ws.recipes.recipe_step_count[n - 1], kMaxSteps) : 0;
    ws.SG2.set_row_count(1);
    ws.SG2.set_row_count(steps + 1);
    for (int i = 1; i <= steps; ++i) {
        const int activity = ws.recipes.recipe_step_activity[n - 1][i - 1];
        const QString name =
            activity >= 1 && activity <= kMaxActivities ? ws.activity_names[activity - 1] : QString();
        ws.SG2.set_row(i, {QString::number(i), name,
                           format_float(ws.recipes.recipe_step_setpoint[n - 1][i - 1], ws.ident.weight_format)});
    }
    ws.current_recipe = uint16_t(qMax(n, 0));
    ws.SG2.refresh();
}

} // namespace mixora
