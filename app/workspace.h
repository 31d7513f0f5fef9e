#pragma once
// The working copy of the operator's data, as the main window shows it, plus the state every
// subsystem shares: change marks, modified flags, identification and the named-value lists.
// Plain state with Qt models on top; no widgets.

#include "identification.h"
#include "parameters.h"
#include "recipe_list.h"
#include "string_grid.h"
#include "value_lists.h"

#include <QObject>
#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace mixora {

constexpr int kMaxActivities = 50;
constexpr int kActivityColumns = 18; // grid columns, number column included
constexpr int kActivityFields = 17;  // grid columns 1 to 17
constexpr int kMaxRecipes = 1000;
constexpr int kMaxSteps = 20;
constexpr int kRecipeNameLength = 14;
constexpr int kActivityNameLength = 14;

// SG1 column numbers.
enum ActivityColumn : int {
    COL_id, COL_Name, COL_Activity, COL_Preset, COL_Fly, COL_Tolerance, COL_Waittime, COL_Timeout,
    COL_out_high, COL_out_slow, COL_out_h_state, COL_out_s_state, COL_input, COL_Spill_On,
    COL_Spill_Off, COL_Corr_Volo, COL_Riaggancio, COL_out_slow_2,
};

// SQL column names in grid order.
const std::array<const char*, kActivityColumns>& activity_fields();
// Header texts of SG1 and SG2 in the language in force.
QStringList activity_headers();
QStringList step_headers();

// The recipes, indexed by recipe number - 1.
struct RecipeTables {
    std::array<QString, kMaxRecipes> recipe_names;
    std::array<uint8_t, kMaxRecipes> recipe_step_count{};
    std::array<std::array<uint8_t, kMaxSteps>, kMaxRecipes> recipe_step_activity{};
    std::array<std::array<double, kMaxSteps>, kMaxRecipes> recipe_step_setpoint{};
    // The file's row could not be read whole: the recipe shows as not loaded and a whole save
    // leaves the file's row as it is.
    std::array<bool, kMaxRecipes> recipe_not_loaded{};

    void clear_recipe(int number); // 1-based
};

struct RecipeMarks {
    uint8_t name = 0;
    std::array<uint8_t, kMaxSteps> activity{};
    std::array<uint8_t, kMaxSteps> setpoint{};
};

class Workspace : public QObject {
    Q_OBJECT
public:
    Workspace();

    StringGridModel SG1;         // activities, row n = activity n
    StringGridModel SG2;         // steps of current_recipe
    RecipeListModel List_Formula;
    ParameterControls parameters;

    std::array<QString, kMaxActivities> activity_names; // entry n - 1: description of activity n
    std::array<std::array<uint8_t, kActivityFields>, kMaxActivities> activity_marks{};
    RecipeTables recipes;
    std::vector<RecipeMarks> recipe_marks{kMaxRecipes};

    uint8_t mark_value = 1;
    uint16_t current_recipe = 0;
    uint16_t current_activity = 0;

    bool activities_modified = false;
    bool recipes_modified = false;
    bool parameters_modified = false;

    Identification ident;
    ValueLists lists;

    // Data-set file in use.
    QString filename;

    // lb_name: the data-set file's name without its folder.
    QString lb_name() const { return lb_name_; }
    void set_lb_name(const QString& name);

    // "Salva DB" and "Leggi DB": disabled exactly while one of them runs.
    bool db_buttons_enabled() const { return db_buttons_enabled_; }
    void set_db_buttons_enabled(bool enabled);

    // Marks by activity number (1-50) and field (1-17); out of range reads 0.
    uint8_t activity_mark(int activity, int field) const;
    void set_activity_mark(int activity, int field, uint8_t mark);
    // Recipe marks by recipe number (1-1000) and step (1-20); the step grid follows when the
    // recipe is the one it shows.
    void set_recipe_name_mark(int recipe, uint8_t mark);
    void set_recipe_step_marks(int recipe, int step, uint8_t activity, uint8_t setpoint);
    void set_recipe_marks(int recipe, uint8_t mark); // name and every step
    void clear_marks();

    int activity_count() const { return SG1.row_count() - 1; }
    int recipe_count() const { return List_Formula.count(); }

    // Window title: "Mixora Ver." + version, and the instrument once identified.
    QString title() const { return title_; }
    void set_title(const QString& title);
    static QString base_title();

    // Rebuilds the lists that come from resource texts, for the language in force and the
    // instrument's variant, and the grid headers. A cell or control that showed entry i of a list
    // shows entry i of the new list, so nothing the user has not saved is lost or changes meaning;
    // a text that is no entry of the old list, or whose entry the new list lacks, stays as it is.
    void rebuild_lists();

    // Applies the generation table to SG1's columns, the parameter cells and the "CODICI" page.
    void apply_generation();
    bool codes_page_visible() const { return codes_page_visible_; }

    // A transfer with the instrument is running: every command that changes the working copy, the
    // data-set file or the port refuses until it ends.
    bool transfer_running() const { return transfer_running_; }
    void set_transfer_running(bool running);

    // The activity row and the recipe number an open editor works on, 0 while that editor is
    // closed. Commands that renumber, delete or reload what an editor edits refuse while it is
    // open, or its save would land on another activity or recipe.
    int activity_editor_target() const { return activity_editor_target_; }
    int recipe_editor_target() const { return recipe_editor_target_; }
    void set_activity_editor_target(int row) { activity_editor_target_ = row; }
    void set_recipe_editor_target(int recipe) { recipe_editor_target_ = recipe; }
    bool editor_open() const { return activity_editor_target_ > 0 || recipe_editor_target_ > 0; }

    // The read and write buttons: enabled exactly when the port is open and the instrument ready.
    bool instrument_buttons_enabled() const { return buttons_enabled_; }
    void set_instrument_buttons_enabled(bool enabled);

signals:
    void lists_rebuilt(const ValueLists& before);
    void title_changed(const QString& title);
    void layout_changed();
    void buttons_changed(bool enabled);
    void lb_name_changed(const QString& name);
    void db_buttons_changed(bool enabled);
    void transfer_running_changed(bool running);

private:
    QString title_;
    bool codes_page_visible_ = false;
    bool buttons_enabled_ = false;
    QString lb_name_ = QStringLiteral("nomedb");
    bool db_buttons_enabled_ = true;
    bool transfer_running_ = false;
    int activity_editor_target_ = 0;
    int recipe_editor_target_ = 0;
};

} // namespace mixora
