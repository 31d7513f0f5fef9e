#pragma once
// TFRecipe without its widgets: the activity choice, what the step grid shows of recipe r, and the
// save that checks every step first, packs out the "NULL" steps and writes the recipe tables.

#include <QString>
#include <QVector>
#include <array>

namespace mixora {

class Database;
class Front;
class Workspace;

constexpr int kNullActivity = -1; // the choice "NULL": the step is removed at save

// One item of the in-cell activity list: its text and the activity number it stands for.
struct ActivityChoice {
    QString text;
    int activity = 0;
};
// "NULL", then every existing activity with a description, in number order.
QVector<ActivityChoice> recipe_activity_choices(const Workspace& ws);

// One row of the step grid. A cell the user did not change keeps the stored value exactly.
struct RecipeStepRow {
    int activity = 0;          // 0 none, kNullActivity, or an activity number
    QString activity_text;     // what the cell shows
    bool activity_changed = false;
    double setpoint = 0;       // the stored setpoint
    QString setpoint_text;     // what the cell shows, or what the user typed
    bool setpoint_changed = false;
};

struct RecipeForm {
    int number = 0; // lb_numero
    QString name;   // ed_Descrizione
    std::array<RecipeStepRow, 20> rows;
};

// The editor's rows for recipe r: steps 1 to its step count, empty rows after them.
RecipeForm recipe_editor_show(const Workspace& ws, int r);

// Sets the activity of a row from the choice the user made.
void choose_activity(RecipeStepRow& row, const ActivityChoice& choice);
// Sets the setpoint of a row from the text the user typed.
void type_setpoint(RecipeStepRow& row, const QString& text);

struct RecipeSaveResult {
    bool saved = false;
    int row = 0;         // the grid row (1 to 20) to put the cursor on when refused
    bool name = false;   // the name is to be corrected
    bool setpoint = false; // on that row, the setpoint rather than the activity
};

// "SALVA": refuses, with the message shown and nothing changed, for an empty name ("Compilare tutti
// i campi"), a first step with no activity or "NULL" ("La ricetta non può essere vuota") or a
// setpoint that is not a weight the instrument can hold. Else writes name, steps and setpoints of
// recipe form.number, packs out the "NULL" steps (an empty activity cell between filled rows is a
// step with no activity), compares with the file marking differences 2, names the list item and
// shows the recipe.
RecipeSaveResult recipe_editor_save(Database& db, Workspace& ws, Front& front, const RecipeForm& form);

} // namespace mixora
