/*
 * Edits a recipe through a form copy. recipe_editor_show fills the form from the workspace tables,
 * and choose_activity and type_setpoint change a row and flag what changed. recipe_editor_save
 * checks the name and every kept step before writing anything back. It then compares the recipe
 * with the file, renames the list entry and shows the recipe again.
 */
#include "recipe_editor.h"

#include "editor_guard.h"
#include "formats.h"
#include "front.h"
#include "instrument_text.h"
#include "recipe_store.h"
#include "recipe_view.h"
#include "register_text.h"
#include "texts.h"
#include "value_checks.h"
#include "workspace.h"

namespace mixora {
namespace {

constexpr char kNullText[] = "NULL";

QString activity_name(const Workspace& ws, int activity) {
    return activity >= 1 && activity <= ws.activity_count() ? ws.activity_names[activity - 1] : QString();
}

} // namespace

QVector<ActivityChoice> recipe_activity_choices(const Workspace& ws) {
    // "NULL" always comes first, carrying kNullActivity. Activities with an empty name are left
    // out.
    QVector<ActivityChoice> choices{{QLatin1String(kNullText), kNullActivity}};
    for (int n = 1; n <= ws.activity_count(); ++n) {
        const QString description = ws.SG1.cell(n, COL_Name);
        if (!description.isEmpty()) choices.append({description, n});
    }
    return choices;
}

RecipeForm recipe_editor_show(const Workspace& ws, int r) {
    RecipeForm form;
    form.number = r;
    // An out-of-range number yields a form holding only that number.
    if (r < 1 || r > kMaxRecipes) return form;
    const RecipeTables& t = ws.recipes;
    form.name = t.recipe_names[r - 1];
    // A stored step count above kMaxSteps is clamped, so the row array is never overrun.
    const int steps = qMin<int>(t.recipe_step_count[r - 1], kMaxSteps);
    for (int i = 0; i < steps; ++i) {
        RecipeStepRow& row = form.rows[i];
        row.activity = t.recipe_step_activity[r - 1][i];
        row.activity_text = activity_name(ws, row.activity);
        row.setpoint = t.recipe_step_setpoint[r - 1][i];
        row.setpoint_text = format_float(row.setpoint, ws.ident.weight_format);
    }
    return form;
}

void choose_activity(RecipeStepRow& row, const ActivityChoice& choice) {
    row.activity = choice.activity;
    row.activity_text = choice.text;
    row.activity_changed = true;
}

void type_setpoint(RecipeStepRow& row, const QString& text) {
    row.setpoint_text = text;
    row.setpoint_changed = true;
}

RecipeSaveResult recipe_editor_save(Database& db, Workspace& ws, Front& front, const RecipeForm& form) {
    // Nothing is checked or saved while a transfer runs.
    if (refuse_while_transfer(ws, front)) return {};
    const int r = form.number;
    if (r < 1 || r > ws.recipe_count()) return {};
    if (form.name.isEmpty()) {
        front.message(text(T_CompilareTuttiICampi));
        return {false, 0, true};
    }
    const QString where = text(T_Ricetta) + u' ' + QString::number(r);
    QString why;
    // The character check comes before the length check, so an unsupported character is reported
    // first.
    if (!fits_instrument_text(form.name, &why, true)) {
        front.message(where + QStringLiteral(", ") + activity_headers().value(COL_Name) + QStringLiteral(": ") + why);
        return {false, 0, true};
    }
    if (form.name.size() > kRecipeNameLength) {
        front.message(range_message(activity_headers().value(COL_Name), form.name, where,
                                    text(T_CaratteriMassimi).arg(kRecipeNameLength)));
        return {false, 0, true};
    }
    const int count = ws.activity_count();
    // A number the activity list no longer has names no activity.
    const auto valid = [count](int a) { return a >= 1 && a <= count ? a : 0; };
    const RecipeStepRow& first = form.rows[0];
    // The first row must name an activity that still exists, otherwise the recipe is refused as
    // empty.
    if (first.activity == kNullActivity || valid(first.activity) == 0) {
        front.message(text(T_RicettaVuota));
        return {false, 1, false};
    }

    int last = 0;
    // last is one past the final row whose activity is not 0; rows beyond it are dropped.
    for (int i = 0; i < kMaxSteps; ++i)
        if (form.rows[i].activity != 0) last = i + 1;

    // Every kept step is checked before anything is written.
    std::array<uint8_t, kMaxSteps> activities{};
    std::array<double, kMaxSteps> setpoints{};
    int steps = 0;
    for (int i = 0; i < last; ++i) {
        const RecipeStepRow& row = form.rows[i];
        // Rows with kNullActivity inside that range are skipped, so the following steps move up.
        if (row.activity == kNullActivity) continue;
        double setpoint = row.setpoint;
        // An untouched setpoint keeps its stored value unless its text is empty; an empty typed
        // value is saved as 0.
        if (row.setpoint_changed) {
            const QString typed = typed_decimal(row.setpoint_text);
            if (typed.isEmpty()) {
                setpoint = 0;
            } else {
                const QString step = where + QStringLiteral(", ") + text(T_Passo) + u' ' + QString::number(i + 1);
                const QString problem = weight_problem(typed, ws.ident, text(T_SetPoint), step);
                if (!problem.isEmpty()) {
                    front.message(problem);
                    // The refusal carries the 1-based number of the failing step.
                    return {false, i + 1, false, true};
                }
                setpoint = parse_float(typed);
            }
        } else if (row.setpoint_text.isEmpty()) {
            setpoint = 0;
        }
        activities[steps] = uint8_t(valid(row.activity));
        setpoints[steps] = setpoint;
        ++steps;
    }

    RecipeTables& t = ws.recipes;
    // The name goes through CP1252 and back, so the stored name holds only what that encoding can
    // carry.
    t.recipe_names[r - 1] = from_cp1252(to_cp1252(form.name));
    t.recipe_step_count[r - 1] = uint8_t(steps);
    t.recipe_step_activity[r - 1] = activities;
    t.recipe_step_setpoint[r - 1] = setpoints;

    // The comparison runs with the edited mark 2, and the mark returns to 1 afterwards.
    ws.mark_value = 2;
    compare_recipe(db, ws, r);
    ws.mark_value = 1;
    ws.List_Formula.set_caption(r - 1, t.recipe_names[r - 1]);
    show_recipe(db, ws, r);
    return {true, 0, false};
}

} // namespace mixora
