/*
 * Creates, opens, saves-as, loads, saves and reloads the data-set file behind the workspace pages.
 * Every whole-file load goes through carica_database, which points the reading connection at
 * ws.filename, runs the three table creations and fills activities, recipes and parameters in that
 * order. Change tracking uses two layers in the Workspace: a modified flag per kind and marks per
 * field. raise_flags_from_marks folds marks into flags before a save, and save_data_set clears a
 * mark only for a row that reached a committed file. Open and save-as check the file type first
 * and migrate older tables before the load or the next save.
 */
#include "file_commands.h"

#include "activity_store.h"
#include "database.h"
#include "editor_guard.h"
#include "event_log.h"
#include "front.h"
#include "history_writes.h"
#include "parameter_store.h"
#include "recipe_store.h"
#include "recipe_view.h"
#include "schema.h"
#include "texts.h"
#include "unsaved_work.h"
#include "whole_save.h"
#include "workspace.h"

#include <algorithm>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace mixora {
namespace {

// Fixed head of the log line for a save that did not commit; the cause and the engine's own text
// are appended after it.
const char* const kSaveFailed = "Database: Error Saving Database";

// Start folder for the file dialogs: the absolute folder holding the current file.
QString folder_of(const QString& filename) { return QFileInfo(filename).absolutePath(); }

// Runs the three table creations on every load, new file and save-as, before any row is read or
// written.
void create_tables(Database& db, const Workspace& ws) {
    create_activity_table(db, ws);
    create_recipe_table(db, ws);
    create_parameter_table(db, ws);
}

// Callers set ws.filename before this; the label gets only the file's name, without its folder.
void use_file(Database& db, Workspace& ws) {
    db.replace_reading_connection(ws.filename);
    ws.set_lb_name(QFileInfo(ws.filename).fileName());
}

// Loads activities 1 to 50; the grid ends one row after the last activity it then holds.
void load_activity_rows(Database& db, Workspace& ws, bool clear_marks) {
    // last is the highest number whose id cell is filled, not a count of rows: ids at 1, 2 and 7
    // give 8 rows, and the gaps stay as rows.
    int last = 0;
    for (int n = 1; n <= kMaxActivities; ++n) {
        load_activity(db, ws, n);
        if (!ws.SG1.cell(n, COL_id).isEmpty()) last = n;
        // With clear_marks each reloaded row loses its marks, since it now equals the file; marks
        // are indexed from 0 and activities from 1.
        if (clear_marks) ws.activity_marks[n - 1].fill(0);
    }
    // With no id found the row count is left as the caller set it.
    if (last > 0) ws.SG1.set_row_count(last + 1);
}

// All kMaxRecipes slots are reset, not only the loaded ones, so no name or step count of an
// earlier file survives past the new count.
void clear_recipe_names_and_counts(Workspace& ws) {
    for (int i = 0; i < kMaxRecipes; ++i) {
        ws.recipes.recipe_names[i].clear();
        ws.recipes.recipe_step_count[i] = 0;
        ws.recipes.recipe_not_loaded[i] = false;
    }
}

// count_recipes, kept within the recipe tables.
int recipes_in_file(Database& db, const Workspace& ws) { return qMin(count_recipes(db, ws), kMaxRecipes); }

// Empties List_Formula and loads recipes 1 to the file's count into it.
void load_recipe_rows(Database& db, Workspace& ws, bool clear_marks) {
    ws.List_Formula.clear();
    // Capped at kMaxRecipes, so the loop below never goes past the end of recipe_marks.
    const int n = recipes_in_file(db, ws);
    clear_recipe_names_and_counts(ws);
    // The list gets exactly n blank captions before any recipe is loaded, so it has n items
    // whatever each load does.
    ws.List_Formula.set_captions(QStringList(n, QString()));
    for (int i = 1; i <= n; ++i) {
        load_recipe(db, ws, i);
        if (clear_marks) ws.recipe_marks[i - 1] = RecipeMarks{};
    }
}

// Drops any selection left from the previous state in both grids, then redraws them.
void clear_grid_selections(Workspace& ws) {
    ws.SG1.clear_selection();
    ws.SG2.clear_selection();
    ws.SG1.refresh();
    ws.SG2.refresh();
}

// The working copy equals the file: no flag and no mark.
void clear_unsaved(Workspace& ws) {
    ws.activities_modified = ws.recipes_modified = ws.parameters_modified = false;
    for (auto& marks : ws.activity_marks) marks.fill(0);
    for (auto& marks : ws.recipe_marks) marks = RecipeMarks{};
    // Parameter marks are numbered 1 to kParameterCount and cleared through set_mark.
    for (int p = 1; p <= kParameterCount; ++p) ws.parameters.set_mark(p, 0);
    ws.SG1.refresh();
    ws.SG2.refresh();
}

// Used by save-as: every kind is flagged so the next save writes the whole working copy into the
// new file.
void set_all_modified(Workspace& ws) {
    ws.activities_modified = true;
    ws.recipes_modified = true;
    ws.parameters_modified = true;
}

// The one message a failed save shows: what failed and what to do.
QString save_failure_message(FileFailure failure, const QString& engine_message) {
    // Known causes get a fixed text; any other value, None included, gets the generic text with
    // the engine's message filled in.
    switch (failure) {
    case FileFailure::ReadOnly: return text(T_SalvataggioSolaLettura);
    case FileFailure::DiskFull: return text(T_SalvataggioDiscoPieno);
    case FileFailure::Damaged: return text(T_SalvataggioFileDanneggiato);
    case FileFailure::InUse: return text(T_SalvataggioFileInUso);
    default: return text(T_SalvataggioNonRiuscito).arg(engine_message);
    }
}

// A file that is not a data-set file is said so and left as it is: no table is made in it.
bool refuse_foreign_file(const QString& filename, Front* front) {
    // True means the caller must stop. The refusal is always logged but shown only when a front is
    // given, which at first show may be null.
    if (is_data_set_file(filename)) return false;
    log_database(QStringLiteral("Database: Not a data-set file - ") + filename);
    if (front) front->message(text(T_NonFileDati).arg(QDir::toNativeSeparators(filename)));
    return true;
}

} // namespace

void carica_database(Database& db, Workspace& ws) {
    // Without the folder nothing is touched: neither the grids nor the connection.
    if (!folder_exists(ws.filename)) return;
    // The grid is cut to one row before loading so rows of a previous file cannot stay below the
    // new last activity.
    ws.SG1.set_row_count(1);
    use_file(db, ws);
    create_tables(db, ws);
    // Duplicate ids in any of the three tables are only logged; the load goes on.
    for (const char* table : {"Activity", "Recipes", "Parameters"}) log_duplicate_ids(db, table);
    load_activity_rows(db, ws, false);
    load_recipe_rows(db, ws, false);
    // Recipe 1 is selected and shown even when the file holds no recipe.
    ws.List_Formula.set_item_index(0);
    show_recipe(db, ws, 1);
    load_parameters(db, ws);
    clear_grid_selections(ws);
}

void open_data_set_at_first_show(Database& db, Workspace& ws, Front* front) {
    // Reset before any early return, so counters of an earlier file never count as this file's
    // migrations.
    db.activity_migration = 0;
    db.parameters_migrated = 0;
    db.timer_stop_added = false;
    // The type check runs only when the folder exists; otherwise carica_database below loads
    // nothing.
    if (folder_exists(ws.filename) && refuse_foreign_file(ws.filename, front)) return;
    // The migrations run on the reading connection before the load, so the load reads the migrated
    // tables.
    db.replace_reading_connection(ws.filename);
    migrate_activity_table(db, ws);
    migrate_parameter_table(db, ws);
    carica_database(db, ws);
    // Runs last, after carica_database has filled the pages.
    apply_migration_defaults(db, ws);
}

void NEW1Click(Database& db, Workspace& ws, Front& front) {
    // Refused while any editor is open, since a new file replaces all the data the editors work
    // on.
    if (refuse_while_editing(ws, front, EditedData::Everything)) return;
    const QString path = front.choose_new_file(folder_of(ws.filename));
    if (path.isEmpty()) return;
    if (QFileInfo::exists(path)) {
        if (!front.ask(text(T_FileEsistente), Question)) return;
        // The connection is closed before removal; if removal fails it is reopened on the current
        // file, which stays current.
        db.close_reading_connection();
        // A file that cannot be removed would come back as the "new" data set with its old rows.
        if (!QFile::remove(path)) {
            db.replace_reading_connection(ws.filename);
            log_database(QStringLiteral("Database: Error Deleting File"));
            return;
        }
    }
    // From here the chosen path is the current file, even when its folder is missing and nothing
    // below loads.
    ws.filename = path;
    ws.SG1.set_row_count(1);
    if (folder_exists(ws.filename)) {
        use_file(db, ws);
        create_tables(db, ws);
        load_activity_rows(db, ws, false);
        // No recipe is read from the new file: the list, the step grid and all recipe slots are
        // emptied directly.
        ws.List_Formula.clear();
        ws.SG2.set_row_count(1);
        clear_recipe_names_and_counts(ws);
        load_parameters(db, ws);
        // The parameters shown are the defaults: the new file holds them too.
        save_parameters(db, ws);
        clear_grid_selections(ws);
    }
    // The empty pages are what the new file holds: nothing is unsaved.
    clear_unsaved(ws);
}

void OPEN1Click(Database& db, Workspace& ws, Front& front) {
    if (refuse_while_editing(ws, front, EditedData::Everything)) return;
    const QString path = front.choose_open_file(folder_of(ws.filename));
    // Cancel and a foreign file both leave the current file and the pages as they are.
    if (path.isEmpty() || refuse_foreign_file(path, &front)) return;
    ws.filename = path;
    clear_unsaved(ws);
    // Zeroes the steps of the first n recipe slots before the load, so no step of the previous
    // file remains.
    const int n = recipes_in_file(db, ws);
    for (int i = 0; i < n; ++i) {
        ws.recipes.recipe_step_activity[i].fill(0);
        ws.recipes.recipe_step_setpoint[i].fill(0.0);
    }
    if (n > 0)
        for (int a = 0; a < kMaxSteps; ++a) ws.activity_names[a].clear();
    db.replace_reading_connection(ws.filename);
    migrate_activity_table(db, ws);
    migrate_parameter_table(db, ws);
    // A migrated file lacks the values the pages now show for the new columns: those are unsaved.
    const bool activities_migrated = ws.activities_modified, parameters_migrated = ws.parameters_modified;
    carica_database(db, ws);
    // clear_unsaved also drops the flags the migrations raised, so they were saved just above and
    // are put back here.
    clear_unsaved(ws);
    ws.activities_modified = activities_migrated;
    ws.parameters_modified = parameters_migrated;
    // Row 0 is not a data row, so rows 1 to last are the loaded activities.
    const int last = ws.SG1.row_count() - 1;
    // Only row 1 decides whether the migrated columns are empty; if so every row gets "0.0" and
    // the first rehook entry, and "0" for the second output.
    const bool no_correction = ws.SG1.cell(1, COL_Corr_Volo).isEmpty();
    const bool no_second_output = ws.SG1.cell(1, COL_out_slow_2).isEmpty();
    for (int row = 1; row <= last; ++row) {
        if (no_correction) {
            ws.SG1.set_cell(row, COL_Corr_Volo, QStringLiteral("0.0"));
            ws.SG1.set_cell(row, COL_Riaggancio, ws.lists.rehook.display_at(0));
        }
        if (no_second_output) ws.SG1.set_cell(row, COL_out_slow_2, QStringLiteral("0"));
    }
    // The load shows an empty timer stop as ".0"; that is no value either.
    const QString timer_stop = ws.parameters.text(17);
    if (timer_stop.isEmpty() || timer_stop == QLatin1String(".0")) ws.parameters.set_text(17, QStringLiteral("0.0"));
    // An empty parameter 40 also counts as no value and becomes "0".
    if (ws.parameters.text(40).isEmpty()) ws.parameters.set_text(40, QStringLiteral("0"));
}

void SAVEAS1Click(Database& db, Workspace& ws, Front& front) {
    const QString path = front.choose_save_file(folder_of(ws.filename));
    if (path.isEmpty()) return;
    // An existing target asks twice, to save and then to overwrite; a foreign existing file is
    // refused only after both answers.
    if (!front.ask(text(T_SeiSicuroSalvareFile) + QStringLiteral("\r\n") + path + QStringLiteral(" ?"), Question))
        return;
    const bool existed = QFileInfo::exists(path);
    if (existed) {
        if (!front.ask(text(T_FileEsistente), Question) || refuse_foreign_file(path, &front)) return;
    } else {
        // A missing target is created as an empty file before it becomes current; the QFile closes
        // when the block ends.
        QFile file(path);
        file.open(QIODevice::WriteOnly);
    }
    ws.filename = path;
    if (folder_exists(ws.filename)) {
        use_file(db, ws);
        create_tables(db, ws);
        // An existing file of an older layout would refuse every row of the next save.
        if (existed) {
            migrate_activity_table(db, ws);
            migrate_parameter_table(db, ws);
        }
        // The working copy is what the user saves under the new name: the target's own rows are
        // not read into it.
        clear_grid_selections(ws);
    }
    // Save As writes no row itself: it switches the current file and flags all three kinds, so the
    // next save writes everything there.
    set_all_modified(ws);
}

namespace {
// True when the name or any activity or setpoint step of the recipe carries a non-zero mark.
bool any_mark(const RecipeMarks& m) {
    const auto set = [](uint8_t v) { return v != 0; };
    return m.name != 0 || std::any_of(m.activity.begin(), m.activity.end(), set) ||
           std::any_of(m.setpoint.begin(), m.setpoint.end(), set);
}
} // namespace

// Any kind that unsaved_kinds lists counts as unsaved.
bool has_unsaved_changes(const Workspace& ws) { return !unsaved_kinds(ws).isEmpty(); }

void raise_flags_from_marks(Workspace& ws) {
    // A mark says the shown value differs from the file, whoever put it there: its kind is to be
    // saved even when no edit raised its flag (values read from the instrument).
    for (int n = 1; n <= ws.activity_count(); ++n)
        for (int f = 1; f <= kActivityFields; ++f)
            if (ws.activity_mark(n, f) != 0) ws.activities_modified = true;
    for (int i = 1; i <= ws.recipe_count(); ++i)
        if (any_mark(ws.recipe_marks[i - 1])) ws.recipes_modified = true;
    // Only activities 1 to activity_count and recipes 1 to recipe_count are scanned; marks on
    // slots beyond them raise nothing.
    for (int p = 1; p <= kParameterCount; ++p)
        if (ws.parameters.control(p).mark != 0) ws.parameters_modified = true;
}

void bt_dbsaveClick(Database& db, Workspace& ws, Front& front) {
    if (!folder_exists(ws.filename)) {
        front.message(text(T_DatabaseNonCaricato));
        return;
    }
    // processEvents lets the disabled buttons show before the question; every early return
    // re-enables them, and save_data_set does so itself.
    ws.set_db_buttons_enabled(false);
    front.processEvents();

    // Every kind that differs from the file is offered, whoever marked it.
    raise_flags_from_marks(ws);

    // Each name is followed by ", ", so the last one keeps a trailing separator.
    QString kinds;
    if (ws.activities_modified) kinds += text(T_activities) + QStringLiteral(", ");
    if (ws.recipes_modified) kinds += text(T_recipes) + QStringLiteral(", ");
    if (ws.parameters_modified) kinds += text(T_Parameters) + QStringLiteral(", ");
    const bool anything = ws.activities_modified || ws.recipes_modified || ws.parameters_modified;
    // With no flag set there is no question and no message; the buttons simply come back.
    if (!anything ||
        !front.ask(text(T_HaiModificato) + QStringLiteral("\r\n") + kinds + QStringLiteral("\r\n") +
                       text(T_SalvareDatabase),
                   Question)) {
        ws.set_db_buttons_enabled(true);
        return;
    }
    save_data_set(db, ws, front);
}

bool save_data_set(Database& db, Workspace& ws, Front& front) {
    if (!folder_exists(ws.filename)) {
        front.message(text(T_DatabaseNonCaricato));
        return false;
    }
    ws.set_db_buttons_enabled(false);
    // Counts and flags are taken once, so the writes and the mark clearing after the commit cover
    // the same rows.
    const int last_activity = ws.activity_count();
    const bool save_activities = ws.activities_modified;
    const bool save_recipes = ws.recipes_modified;
    const bool save_parameters_row = ws.parameters_modified;
    const int last_recipe = ws.recipe_count();
    // Indexed by item number from 1, hence the extra slot 0; an entry is set only when that row's
    // write reported success.
    std::vector<char> activity_saved(kMaxActivities + 1, 0), recipe_saved(kMaxRecipes + 1, 0);
    bool activities_ok = true, recipes_ok = true, parameters_ok = true, deleted_activities = false,
         deleted_recipes = false;
    bool committed = false;
    FileFailure failure = FileFailure::None;
    QString engine_message;
    {
        // All rows go through one WholeSave; a failed save.row is recorded and the loops go on
        // with the next rows.
        WholeSave save(db, ws.filename);
        if (save.started()) {
            if (save_activities) {
                for (int n = 1; n <= last_activity; ++n) {
                    activity_saved[n] = save.row([&](Connection& c) { return save_activity(c, ws, n); });
                    activities_ok = activities_ok && activity_saved[n];
                }
                // Rows past the last activity are deleted so the file ends where the grid ends:
                // with 12 activities, rows from 13 go; at kMaxActivities none remain to delete.
                if (last_activity < kMaxActivities) {
                    deleted_activities =
                        save.row([&](Connection& c) { return delete_activities_from(c, last_activity + 1); });
                    activities_ok = activities_ok && deleted_activities;
                }
            }
            if (save_recipes) {
                for (int i = 1; i <= last_recipe; ++i) {
                    // The file's row of a recipe that could not be loaded stays as it is.
                    if (ws.recipes.recipe_not_loaded[i - 1]) continue;
                    recipe_saved[i] = save.row([&](Connection& c) { return save_recipe(c, ws, i); });
                    recipes_ok = recipes_ok && recipe_saved[i];
                }
                if (last_recipe < kMaxRecipes) {
                    deleted_recipes =
                        save.row([&](Connection& c) { return delete_recipes_from(c, last_recipe + 1); });
                    recipes_ok = recipes_ok && deleted_recipes;
                }
            }
            if (save_parameters_row)
                parameters_ok = save.row([&](Connection& c) { return save_parameters(c, ws); });
        }
        // Commit result, failure and engine message are read inside the block, while save still
        // exists.
        committed = save.commit();
        failure = save.failure();
        engine_message = save.engine_message();
    }
    // History damage found during the save is told whether or not the save committed.
    tell_history_problem(db, front);
    if (!committed) {
        // Nothing reached the file: flags and marks still say what is to be saved.
        log_database(QLatin1String(kSaveFailed) + QStringLiteral(" - ") + file_failure_cause(failure) +
                     QStringLiteral(": ") + engine_message);
        front.message(save_failure_message(failure, engine_message));
        ws.set_db_buttons_enabled(true);
        return false;
    }

    // Only rows whose write succeeded lose their marks: if activity 4 failed, 1 to 3 are cleared
    // and 4 keeps its marks.
    if (save_activities) {
        for (int n = 1; n <= last_activity; ++n)
            if (activity_saved[n]) ws.activity_marks[n - 1].fill(0);
        // Marks of slots past the end go only when their delete succeeded.
        if (deleted_activities)
            for (int n = last_activity + 1; n <= kMaxActivities; ++n) ws.activity_marks[n - 1].fill(0);
        ws.SG1.refresh();
    }
    if (save_recipes) {
        for (int i = 1; i <= last_recipe; ++i)
            if (recipe_saved[i]) ws.recipe_marks[i - 1] = RecipeMarks{};
        if (deleted_recipes)
            for (int i = last_recipe + 1; i <= kMaxRecipes; ++i) ws.recipe_marks[i - 1] = RecipeMarks{};
        ws.SG2.refresh();
    }
    // Parameter marks are recomputed against the file by compare_parameter instead of being
    // cleared.
    if (save_parameters_row)
        for (int p = 1; p <= kParameterCount; ++p) compare_parameter(db, ws, p);

    // A kind with a row that could not be saved stays offered for the next save.
    ws.activities_modified = save_activities && !activities_ok;
    ws.recipes_modified = save_recipes && !recipes_ok;
    ws.parameters_modified = save_parameters_row && !parameters_ok;
    ws.set_db_buttons_enabled(true);
    // Committed but partial: the rows that failed are told and the result is false.
    if (ws.activities_modified || ws.recipes_modified || ws.parameters_modified) {
        front.message(text(T_RigheNonSalvate));
        return false;
    }
    return true;
}

void bt_dbreadClick(Database& db, Workspace& ws, Front& front, int page) {
    // Only the activity and recipe pages are guarded against open editors; the parameters page
    // reloads regardless.
    if (page == kPageActivities && refuse_while_editing(ws, front, EditedData::Activities)) return;
    if (page == kPageRecipes && refuse_while_editing(ws, front, EditedData::Recipes)) return;
    if (!folder_exists(ws.filename)) {
        front.message(text(T_DatabaseNonCaricato));
        return;
    }
    ws.set_db_buttons_enabled(false);
    front.processEvents();
    if (page == kPageActivities) {
        const QStringList empty_row(kActivityColumns, QString());
        // Rows are blanked first, so a row the file no longer holds shows empty instead of its old
        // values.
        for (int n = 1; n < ws.SG1.row_count(); ++n) ws.SG1.set_row(n, empty_row);
        load_activity_rows(db, ws, true);
        ws.activities_modified = false; // the grid is what the file holds
        ws.SG1.clear_selection();
        ws.SG1.refresh();
    } else if (page == kPageRecipes) {
        load_recipe_rows(db, ws, true);
        ws.recipes_modified = false;
        ws.List_Formula.set_item_index(ws.current_recipe - 1);
        show_recipe(db, ws, ws.current_recipe);
        ws.SG2.clear_selection();
        ws.SG2.refresh();
    } else {
        load_parameters(db, ws);
        ws.parameters_modified = false; // the comparison raises it again where the file lacks a value
        for (int p = 1; p <= kParameterCount; ++p) compare_parameter(db, ws, p);
    }
    ws.set_db_buttons_enabled(true);
}

void CaricaDBClick(Database& db, Workspace& ws, int page) {
    if (page == kPageActivities) {
        // Row 0 and rows past the grid are ignored, but the current recipe is still redrawn.
        const int n = ws.SG1.selection_top();
        if (n >= 1 && n < ws.SG1.row_count()) {
            load_activity(db, ws, n);
            ws.activity_marks[n - 1].fill(0);
        }
        show_recipe(db, ws, ws.current_recipe);
        return;
    }
    const int i = ws.List_Formula.item_index();
    // The list index is 0-based: the recipe number is i + 1 and its mark slot i.
    if (i < 0) return;
    load_recipe(db, ws, i + 1);
    ws.recipe_marks[i] = RecipeMarks{};
    show_recipe(db, ws, i + 1);
}

void SalvaDBClick(Database& db, Workspace& ws, int page) {
    // Constructed with kSourceListCommand before either save and held until the function returns.
    const HistorySource source(db.history, kSourceListCommand);
    if (page == kPageActivities) {
        const int n = ws.SG1.selection_top();
        // Marks go only when the row really reached the file.
        if (n >= 1 && n < ws.SG1.row_count() && save_activity(db, ws, n)) ws.activity_marks[n - 1].fill(0);
        ws.SG1.refresh();
        return;
    }
    const int i = ws.List_Formula.item_index();
    if (i < 0) return;
    // Marks clear only when the save reports success; the recipe is redrawn either way.
    if (save_recipe(db, ws, i + 1)) ws.recipe_marks[i] = RecipeMarks{};
    show_recipe(db, ws, i + 1);
}

} // namespace mixora
