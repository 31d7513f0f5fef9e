// Editing activities and recipes without widgets: the activity list commands, the activity
// editor's show and save, the recipe editor's show and save, and the refusals while an editor is
// open or a transfer runs. A real data-set file in a temporary folder.

#include "activity_editor.h"
#include "activity_list_editing.h"
#include "activity_store.h"
#include "editor_guard.h"
#include "file_commands.h"
#include "formats.h"
#include "recipe_editor.h"
#include "recipe_list_editing.h"
#include "recipe_store.h"
#include "store_support.h"
#include "texts.h"

#include <QtTest>

using namespace mixora;
using namespace mixora::testing;

// Each slot below runs against a freshly reset StoreFixture. The helpers build and read the shared
// workspace ws_, the database db_ and the front end front_, whose messages list records every
// refusal the commands raise.
class TestEditors : public QObject, private StoreFixture {
    Q_OBJECT
private slots:
    // QtTest calls init before each test function and again before each data row, so every case
    // starts from a reset fixture; QVERIFY fails that case if reset_fixture returns false.
    void init();

    // Each *_data slot adds the named columns and rows that QFETCH reads in the slot of the same
    // name without the suffix.
    void activity_list_commands_data();
    void activity_list_commands();
    void delete_refused_while_a_recipe_uses_it();
    void insert_when_full();
    void cancelled_insert_leaves_nothing();
    void refused_while_editing_or_transferring_data();
    void refused_while_editing_or_transferring();

    void activity_editor_layout_by_generation_data();
    void activity_editor_layout_by_generation();
    void activity_editor_shows_without_changing();
    void activity_save_refused_data();
    void activity_save_refused();
    void activity_save_writes_row_names_and_marks();
    void activity_save_keeps_hidden_fields_data();
    void activity_save_keeps_hidden_fields();

    void recipe_choices_carry_numbers();
    void recipe_save_packs_data();
    void recipe_save_packs();
    void recipe_save_refused_data();
    void recipe_save_refused();
    void recipe_untouched_rows_keep_their_values();

private:
    // Five saved activities A1..A5 and three saved recipes:
    // R1 = steps 1, 3, 5; R2 = steps 4, 0 (no activity), 2; R3 = step 5.
    void make_fixture();
    // The description each step of recipe r names, "-" for no activity.
    QStringList step_names(int r) const;
    // Lists every row's description and inserts markers where a row's id or cached name disagrees,
    // so one QCOMPARE checks order and consistency together.
    QStringList descriptions() const;
    // The recipe form exactly as the editor would first show recipe r, before any change is made
    // to it.
    RecipeForm form_for(int r) const { return recipe_editor_show(*ws_, r); }
};

void TestEditors::init() { QVERIFY(reset_fixture()); }

// make_fixture is called by each test that needs data, after init has reset the store.
void TestEditors::make_fixture() {
    // carica_database reads db_ into ws_ first, so the rows and recipes set below replace what was
    // loaded.
    carica_database(*db_, *ws_);
    // Six rows so that indices 1 to 5 exist; every activity is addressed from row 1.
    ws_->SG1.set_row_count(6);
    for (int n = 1; n <= 5; ++n) {
        ws_->SG1.set_row(n, sample_activity(n, "A"));
        // activity_names is zero-based, so activity n is cached at n - 1; it must match the Name
        // cell, which descriptions() checks.
        ws_->activity_names[n - 1] = ws_->SG1.cell(n, COL_Name);
        // QVERIFY inside a helper only returns from make_fixture, recording the failure; the
        // calling test keeps going.
        QVERIFY(save_activity(*db_, *ws_, n));
    }
    // A 0 in a step list is a step with no activity, used by R2's middle step.
    const QList<QList<int>> steps = {{1, 3, 5}, {4, 0, 2}, {5}};
    ws_->List_Formula.set_captions({"R1", "R2", "R3"});
    for (int r = 1; r <= 3; ++r) {
        ws_->recipes.clear_recipe(r);
        ws_->recipes.recipe_names[r - 1] = QStringLiteral("R%1").arg(r);
        // Step counts come from the list sizes: 3, 3 and 1.
        ws_->recipes.recipe_step_count[r - 1] = uint8_t(steps[r - 1].size());
        for (int k = 0; k < steps[r - 1].size(); ++k) {
            ws_->recipes.recipe_step_activity[r - 1][k] = uint8_t(steps[r - 1][k]);
            // Setpoints grow with the position: 10, 20, 30 for steps 1 to 3.
            ws_->recipes.recipe_step_setpoint[r - 1][k] = 10.0 * (k + 1);
        }
        QVERIFY(save_recipe(*db_, *ws_, r));
    }
    // Both flags start false so the tests can read them as "changed by this command only".
    ws_->activities_modified = ws_->recipes_modified = false;
}

// Looks each step's activity number up in SG1 at call time, so after rows move the result stays
// the same only if the stored numbers were renumbered with them.
QStringList TestEditors::step_names(int r) const {
    QStringList out;
    for (int k = 0; k < ws_->recipes.recipe_step_count[r - 1]; ++k) {
        const int a = ws_->recipes.recipe_step_activity[r - 1][k];
        out << (a == 0 ? QStringLiteral("-") : ws_->SG1.cell(a, COL_Name));
    }
    return out;
}

QStringList TestEditors::descriptions() const {
    QStringList out;
    for (int n = 1; n <= ws_->activity_count(); ++n) {
        out << ws_->SG1.cell(n, COL_Name);
        // Numbers, names and rows stay together.
        if (ws_->SG1.cell(n, COL_id) != QString::number(n)) out << QStringLiteral("<id %1>").arg(ws_->SG1.cell(n, COL_id));
        if (ws_->activity_names[n - 1] != ws_->SG1.cell(n, COL_Name)) out << QStringLiteral("<name>");
    }
    return out;
}

// selected is the row picked before the command, -1 for none; selected_after is the expected
// selection top and modified the expected activities_modified.
void TestEditors::activity_list_commands_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("selected_after");
    QTest::addColumn<bool>("modified");
    const QStringList all = {"A1", "A2", "A3", "A4", "A5"};
    // The blank row takes number 3 and A3 moves to 4; the selection stays on 3, now the new row.
    QTest::newRow("insert before 3") << "insert" << 3 << QStringList{"A1", "A2", "", "A3", "A4", "A5"} << 3 << true;
    // With no selection the blank row is appended as row 6 and selected.
    QTest::newRow("insert with no selection appends") << "insert" << -1 << QStringList{"A1", "A2", "A3", "A4", "A5", ""} << 6 << true;
    QTest::newRow("insert before 1") << "insert" << 1 << QStringList{"", "A1", "A2", "A3", "A4", "A5"} << 1 << true;
    // R3's only step names activity 5, which becomes 4 after the delete; step_names(3) must still
    // read "A5".
    QTest::newRow("delete unused 3 of 5, recipe 3 moves on")
        << "delete" << 3 << QStringList{"A1", "A2", "A4", "A5"} << 3 << true;
    // Nothing selected means nothing changes and the flag stays false.
    QTest::newRow("delete with no selection") << "delete" << -1 << all << -1 << false;
    QTest::newRow("down 3") << "down" << 3 << QStringList{"A1", "A2", "A4", "A3", "A5"} << 3 << true;
    // Moving past either end is a no-op: rows, selection and flag all stay.
    QTest::newRow("down on the last") << "down" << 5 << all << 5 << false;
    QTest::newRow("up 2") << "up" << 2 << QStringList{"A2", "A1", "A3", "A4", "A5"} << 2 << true;
    QTest::newRow("up on the first") << "up" << 1 << all << 1 << false;
    QTest::newRow("up with no selection") << "up" << -1 << all << -1 << false;
}

void TestEditors::activity_list_commands() {
    QFETCH(QString, command);
    QFETCH(int, selected);
    QFETCH(QStringList, rows);
    QFETCH(int, selected_after);
    QFETCH(bool, modified);
    make_fixture();
    if (command == "delete") {
        // Free activity 3 first: recipe 1 names 1, 5 and 3 goes.
        ws_->recipes.recipe_step_activity[0] = {1, 5, 5};
    }
    // Captured before the command; equality afterwards proves the recipes' stored numbers followed
    // the rows.
    const QStringList before1 = step_names(1), before2 = step_names(2), before3 = step_names(3);
    // Cleared again after the delete case rewrote recipe 1, so later checks of recipes_modified
    // see only the command's effect.
    ws_->recipes_modified = false;
    // With -1 this gives the data rows' no-selection case.
    ws_->SG1.select_rows(selected, selected);
    // The insert callback reports the row it opens and whether it was inserted; 0 and false remain
    // if it is never called.
    int opened = 0;
    bool opened_inserted = false;
    if (command == "insert")
        activity_InserisciClick(*db_, *ws_, front_, [&](int row, bool inserted) {
            opened = row;
            opened_inserted = inserted;
        });
    else if (command == "delete")
        activity_CancellaClick(*db_, *ws_, front_);
    else if (command == "down")
        activity_SpostaGiuClick(*db_, *ws_, front_);
    else
        activity_SpostaSuClick(*db_, *ws_, front_);

    QCOMPARE(descriptions(), rows);
    QCOMPARE(ws_->SG1.selection_top(), selected_after);
    QCOMPARE(ws_->activities_modified, modified);
    QVERIFY(front_.messages.isEmpty());
    // Every recipe still names the same activities.
    QCOMPARE(step_names(1), before1);
    QCOMPARE(step_names(2), before2);
    QCOMPARE(step_names(3), before3);
    if (command == "insert") {
        // The callback opens the very row the selection ends on.
        QCOMPARE(opened, selected_after);
        QVERIFY(opened_inserted);
        QVERIFY(ws_->recipes_modified || selected == -1); // steps shifted unless appended
        // The new row differs from the file in every field, the rows after it are compared with
        // the activity now stored under their number.
        for (int f = 1; f <= kActivityFields; ++f) QCOMPARE(int(ws_->activity_mark(opened, f)), 1);
    }
    // After swapping rows 3 and 4, both now hold activities that differ from the file's 3 and 4,
    // so both get mark 1; row 5 matches the file and stays 0. Renumbering recipe steps sets
    // recipes_modified.
    if (command == "down" && modified) {
        QCOMPARE(int(ws_->activity_mark(3, COL_Name)), 1);
        QCOMPARE(int(ws_->activity_mark(4, COL_Name)), 1);
        QCOMPARE(int(ws_->activity_mark(5, COL_Name)), 0);
        QVERIFY(ws_->recipes_modified);
    }
    if (command == "delete" && modified) {
        // Fields 15 to 17 follow too: nothing stays marked beyond the last row.
        for (int f = 1; f <= kActivityFields; ++f) QCOMPARE(int(ws_->activity_mark(5, f)), 0);
        // The cached name for the vacated fifth slot is cleared too.
        QVERIFY(ws_->activity_names[4].isEmpty());
    }
}

// Activity 2 is the third step of R2, so the delete is refused with its number and the recipe's
// name.
void TestEditors::delete_refused_while_a_recipe_uses_it() {
    make_fixture();
    ws_->SG1.select_rows(2, 2);
    activity_CancellaClick(*db_, *ws_, front_);
    QCOMPARE(front_.messages, QStringList{text(T_AttivitaInUso) + " 2 (R2)"});
    QCOMPARE(descriptions(), (QStringList{"A1", "A2", "A3", "A4", "A5"}));
    // The refusal also selects the recipe using the activity: current_recipe 2 and, zero-based,
    // list index 1.
    QCOMPARE(int(ws_->current_recipe), 2);
    QCOMPARE(ws_->List_Formula.item_index(), 1);
    QVERIFY(!ws_->activities_modified);
}

void TestEditors::insert_when_full() {
    make_fixture();
    // Grows the list to kMaxActivities rows, so an insert has no free slot left.
    fill_sample(*ws_, kMaxActivities, 3, 2);
    ws_->SG1.select_rows(4, 4);
    int opened = 0;
    activity_InserisciClick(*db_, *ws_, front_, [&](int row, bool) { opened = row; });
    QCOMPARE(front_.messages, QStringList{text(T_ImpossibileAggiungereAttivita)});
    QCOMPARE(ws_->activity_count(), kMaxActivities);
    // The callback is never called on refusal, so opened keeps its initial 0.
    QCOMPARE(opened, 0);
}

void TestEditors::cancelled_insert_leaves_nothing() {
    make_fixture();
    const QStringList steps1 = step_names(1);
    // Taken before the insert, to compare against after the undo.
    const auto stored = ws_->recipes.recipe_step_activity[0];
    ws_->SG1.select_rows(2, 2);
    int opened = 0;
    activity_InserisciClick(*db_, *ws_, front_, [&](int row, bool) { opened = row; });
    QCOMPARE(opened, 2);
    // undo_activity_insert must remove the opened row and renumber recipe steps back, leaving
    // rows, stored numbers and every mark of rows 1 to 5 as before.
    QVERIFY(undo_activity_insert(*db_, *ws_, front_, opened));
    QCOMPARE(descriptions(), (QStringList{"A1", "A2", "A3", "A4", "A5"}));
    QCOMPARE(ws_->recipes.recipe_step_activity[0], stored);
    QCOMPARE(step_names(1), steps1);
    for (int n = 1; n <= 5; ++n)
        for (int f = 1; f <= kActivityFields; ++f) QCOMPARE(int(ws_->activity_mark(n, f)), 0);
}

// Each state is expected to refuse with its own message: T_ChiudereEditor for either editor,
// T_TrasferimentoInCorso for a transfer.
void TestEditors::refused_while_editing_or_transferring_data() {
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("message");
    QTest::newRow("activity editor open") << "activity" << text(T_ChiudereEditor);
    QTest::newRow("recipe editor open") << "recipe" << text(T_ChiudereEditor);
    QTest::newRow("transfer running") << "transfer" << text(T_TrasferimentoInCorso);
}

void TestEditors::refused_while_editing_or_transferring() {
    QFETCH(QString, state);
    QFETCH(QString, message);
    make_fixture();
    // Exactly one of these three states is set per data row.
    if (state == "activity") ws_->set_activity_editor_target(3);
    if (state == "recipe") ws_->set_recipe_editor_target(2);
    if (state == "transfer") ws_->set_transfer_running(true);
    const QStringList rows = descriptions();
    ws_->SG1.select_rows(3, 3);
    // Called without a callback, so nothing is opened.
    activity_InserisciClick(*db_, *ws_, front_);
    activity_SpostaGiuClick(*db_, *ws_, front_);
    // Frees activity 3 as in the delete rows, so the only reason left for a refusal is the state.
    ws_->recipes.recipe_step_activity[0] = {1, 5, 5};
    activity_CancellaClick(*db_, *ws_, front_);
    QCOMPARE(descriptions(), rows);
    // Insert, move down and delete each raise one message: three in all.
    QCOMPARE(front_.messages, QStringList(3, message));
    front_.messages.clear();

    // The recipe list and the reloads refuse while the recipe editor is open or a transfer runs.
    ws_->List_Formula.set_item_index(1);
    recipe_InserisciClick(*db_, *ws_, front_);
    recipe_CancellaClick(*db_, *ws_, front_);
    recipe_SpostaSuClick(*db_, *ws_, front_);
    // An open activity editor alone does not block the recipe list.
    const bool recipes_guarded = state != "activity";
    // Refused or not, the count ends at 3: when allowed, the insert adds a recipe, the delete
    // removes one, and the move only reorders.
    QCOMPARE(ws_->recipe_count(), recipes_guarded ? 3 : 3 + 1 - 1);
    // One message for each refused recipe command, none when they run.
    QCOMPARE(front_.messages.size(), recipes_guarded ? 3 : 0);
    front_.messages.clear();
    // An unsaved edit that a reload would overwrite.
    ws_->SG1.set_cell(1, COL_Name, "CHANGED");
    // bt_dbreadClick is refused, so the edited cell survives.
    bt_dbreadClick(*db_, *ws_, front_, kPageActivities);
    QCOMPARE(ws_->SG1.cell(1, COL_Name), QString("CHANGED")); // not reloaded
    front_.open_file = dir_->filePath("other.db");
    // OPEN1Click is refused before opening front_.open_file, so ws_->filename still names the
    // fixture's file.
    OPEN1Click(*db_, *ws_, front_);
    QCOMPARE(ws_->filename, dir_->filePath("data.db"));
    // The read and the open each add one message, in every state.
    QCOMPARE(front_.messages, QStringList(2, message));
}

// Per the rows: variant 07 at release 10 hides both fields, at 11 and 16 shows only the
// correction, at 17 both; variant 15 and no instrument hide both.
void TestEditors::activity_editor_layout_by_generation_data() {
    QTest::addColumn<QString>("variant");
    QTest::addColumn<int>("release");
    QTest::addColumn<bool>("correction");
    QTest::addColumn<bool>("out_slow_2");
    QTest::newRow("no instrument") << "" << 0 << false << false;
    QTest::newRow("07 release 10") << "07" << 10 << false << false;
    QTest::newRow("07 release 11") << "07" << 11 << true << false;
    QTest::newRow("07 release 16") << "07" << 16 << true << false;
    QTest::newRow("07 release 17") << "07" << 17 << true << true;
    QTest::newRow("15 release 30") << "15" << 30 << false << false;
}

void TestEditors::activity_editor_layout_by_generation() {
    QFETCH(QString, variant);
    QFETCH(int, release);
    QFETCH(bool, correction);
    QFETCH(bool, out_slow_2);
    identify(*ws_, variant, release);
    const ActivityEditorLayout layout = activity_editor_layout(ws_->ident);
    QCOMPARE(layout.correction_shown, correction);
    QCOMPARE(layout.out_slow_2_shown, out_slow_2);
}

void TestEditors::activity_editor_shows_without_changing() {
    make_fixture();
    // Inserting at 2 leaves an empty row with only its id set, and former A2 becomes row 3.
    ws_->SG1.insert_row(2);
    ws_->SG1.set_cell(2, COL_id, "2");
    ws_->SG1.set_cell(3, COL_out_high, "123"); // more than two digits, stored elsewhere
    // An empty row shows defaults for its choice and numeric fields rather than blanks; only the
    // description stays empty.
    const ActivityForm empty = activity_editor_show(*ws_, 2);
    QCOMPARE(empty.number, 2);
    QCOMPARE(empty.texts[COL_Name], QString());
    QCOMPARE(empty.texts[COL_Activity], QString("DOS.AUTO"));
    QCOMPARE(empty.texts[COL_out_h_state], QString("N.APERTA"));
    QCOMPARE(empty.texts[COL_Preset], QString("0"));
    QCOMPARE(empty.texts[COL_Corr_Volo], QString("0.0"));
    QCOMPARE(empty.texts[COL_Riaggancio], QString("NO"));
    const ActivityForm full = activity_editor_show(*ws_, 3);
    QCOMPARE(full.texts[COL_out_high], QString("123"));
    // Every column of a filled row from 1 upward is shown exactly as the grid holds it, column 0
    // aside.
    for (int col = 1; col < kActivityColumns; ++col) QCOMPARE(full.texts[col], ws_->SG1.cell(3, col));
}

void TestEditors::activity_save_refused_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    const QString fill = text(T_CompilareTuttiICampi);
    QTest::newRow("empty description") << int(COL_Name) << "" << fill;
    QTest::newRow("empty slow threshold") << int(COL_Preset) << "" << fill;
    QTest::newRow("empty spill off") << int(COL_Spill_Off) << "" << fill;
    // a2 is the part every row-level message carries after the error text: activity 2 and the
    // field.
    const QString a2 = " - " + text(T_Attivita) + " 2, ";
    const auto allowed = [](const char* lo, const char* hi) { return " " + text(T_Ammessi).arg(lo, hi); };
    // The comma is turned into a point before the number is checked, so the message quotes
    // "1.250.5".
    QTest::newRow("thousands separator in a weight") << int(COL_Preset) << "1.250,5" << float_error("1.250.5") + a2 + "Lento";
    QTest::newRow("weight with more decimals than the instrument")
        << int(COL_Fly) << "1.234" << text(T_TroppiDecimali) + a2 + "Volo: 1.234 " + text(T_DecimaliAmmessi).arg(2);
    // With two decimals the limits are the signed 32-bit range divided by 100, e.g. -2147483648 /
    // 100 = -21474836.48.
    QTest::newRow("weight beyond 32 bits") << int(COL_Tolerance) << "99999999"
                                           << text(T_ValoreFuoriLimiti) + a2 + "Tolleranza: 99999999" + allowed("-21474836.48", "21474836.47");
    QTest::newRow("negative time") << int(COL_Waittime) << "-1.0" << text(T_ValoreFuoriLimiti) + a2 + "Tempo: -1.0" + allowed("0", "6553.5");
    QTest::newRow("time beyond the register") << int(COL_Timeout) << "6553.6" << text(T_ValoreFuoriLimiti) + a2 + "Timeout: 6553.6" + allowed("0", "6553.5");
    QTest::newRow("in-flight correction above 100") << int(COL_Corr_Volo) << "100.1" << text(T_ValoreFuoriLimiti) + a2 + "Corr.volo: 100.1" + allowed("0", "100");
    QTest::newRow("output beyond 16 bits") << int(COL_out_slow) << "65536" << text(T_ValoreFuoriLimiti) + a2 + "Out Lento: 65536" + allowed("0", "65535");
    QTest::newRow("input not a number") << int(COL_input) << "1.5" << integer_error("1.5") + a2 + "Ingresso";
    QTest::newRow("type not in the list") << int(COL_Activity) << "MIXER" << text(T_SceltaNonValida) + a2 + "Attività: MIXER";
    // Fifteen characters against a maximum of 14.
    QTest::newRow("description of 15 characters") << int(COL_Name) << "ABCDEFGHIJKLMNO"
                                                  << text(T_ValoreFuoriLimiti) + a2 + "Descrizione: ABCDEFGHIJKLMNO " + text(T_CaratteriMassimi).arg(14);
    // Unlike the other rows, this message drops the leading " - " and names the first character
    // the instrument cannot carry, with its code point.
    QTest::newRow("description the instrument cannot carry") << int(COL_Name) << QString::fromUtf8("ŁÓDŹ")
                                                             << QString(a2).mid(3) + "Descrizione: " + text(T_CarattereNonAmmesso).arg(QString::fromUtf8("Ł (U+0141)"));
}

void TestEditors::activity_save_refused() {
    QFETCH(int, column);
    QFETCH(QString, value);
    QFETCH(QString, message);
    make_fixture();
    // Two decimals, so the "Volo" row with three is refused and the weight limits scale by 100.
    ws_->ident.apply_decimals(2);
    const QStringList row = ws_->SG1.row(2);
    ActivityForm form = activity_editor_show(*ws_, 2);
    // The name is changed as well, so a refused save can be seen to have written nothing:
    // activity_names[1] must still read A2.
    form.texts[COL_Name] = "NEW NAME";
    form.texts[column] = value;
    const ActivitySaveResult result = activity_editor_save(*db_, *ws_, front_, form);
    QVERIFY(!result.saved);
    // result.field names the column that was refused, in every row the same as the edited column.
    QCOMPARE(result.field, column);
    QCOMPARE(front_.messages, QStringList{message});
    QCOMPARE(ws_->SG1.row(2), row);
    QCOMPARE(ws_->activity_names[1], QString("A2"));
    QVERIFY(!ws_->activities_modified);
}

// Marks as this test expects them: 1 from a read, 2 from an editor save that differs from the
// file, 0 where the value equals the file.
void TestEditors::activity_save_writes_row_names_and_marks() {
    make_fixture();
    // Recipe 2 is current, so SG2 shows its steps; the first is activity 4.
    ws_->current_recipe = 2;
    ws_->set_activity_mark(4, COL_Preset, 1); // a yellow mark from a read stays
    ws_->SG1.set_cell(4, COL_Preset, "99.5");
    ws_->set_activity_mark(4, COL_Fly, 1);     // differs no more after the save
    ActivityForm form = activity_editor_show(*ws_, 4);
    form.texts[COL_Name] = "FARINA";
    // Fly is given back its grid value, which equals the file's, so its mark drops from 1 to 0.
    form.texts[COL_Fly] = ws_->SG1.cell(4, COL_Fly);
    form.texts[COL_Spill_On] = "2.5";
    const ActivitySaveResult result = activity_editor_save(*db_, *ws_, front_, form);
    QVERIFY(result.saved);
    QVERIFY(front_.messages.isEmpty());
    QCOMPARE(ws_->SG1.cell(4, COL_Name), QString("FARINA"));
    QCOMPARE(ws_->activity_names[3], QString("FARINA"));
    QCOMPARE(int(ws_->activity_mark(4, COL_Name)), 2);
    QCOMPARE(int(ws_->activity_mark(4, COL_Spill_On)), 2);
    // Preset is not changed by the form, so the mark set before it is kept.
    QCOMPARE(int(ws_->activity_mark(4, COL_Preset)), 1);
    QCOMPARE(int(ws_->activity_mark(4, COL_Fly)), 0);
    QCOMPARE(int(ws_->activity_mark(4, COL_Tolerance)), 0);
    QVERIFY(ws_->activities_modified);
    // The step grid shows the new description of recipe 2's first step.
    QCOMPARE(ws_->SG2.cell(1, 1), QString("FARINA"));
}

void TestEditors::activity_save_keeps_hidden_fields_data() {
    QTest::addColumn<QString>("variant");
    QTest::addColumn<int>("release");
    QTest::addColumn<QStringList>("row_tail");     // columns 15 to 17 before the save
    QTest::addColumn<QStringList>("form_tail");    // what the editor's fields hold
    QTest::addColumn<QStringList>("expected_tail");
    QTest::newRow("no instrument keeps all three")
        << "" << 0 << QStringList{"12.5", "SI", "3"} << QStringList{"0.0", "NO", "0"} << QStringList{"12.5", "SI", "3"};
    QTest::newRow("variant 15 keeps all three")
        << "15" << 30 << QStringList{"12.5", "SI", "3"} << QStringList{"1.0", "NO", "1"} << QStringList{"12.5", "SI", "3"};
    QTest::newRow("release 12 writes 15 and 16, keeps 17")
        << "07" << 12 << QStringList{"12.5", "SI", "3"} << QStringList{"50.0", "NO", "9"} << QStringList{"50.0", "NO", "3"};
    QTest::newRow("release 17 writes all three")
        << "07" << 17 << QStringList{"12.5", "SI", "3"} << QStringList{"50.0", "NO", "9"} << QStringList{"50.0", "NO", "9"};
    QTest::newRow("hidden empty cells get values the file takes")
        << "" << 0 << QStringList{"", "", ""} << QStringList{"", "", ""} << QStringList{"0.0", "NO", "0"};
}

void TestEditors::activity_save_keeps_hidden_fields() {
    QFETCH(QString, variant);
    QFETCH(int, release);
    QFETCH(QStringList, row_tail);
    QFETCH(QStringList, form_tail);
    QFETCH(QStringList, expected_tail);
    make_fixture();
    identify(*ws_, variant, release);
    // COL_Corr_Volo + k for k from 0 to 2 are the three tail columns that the layout may hide.
    for (int k = 0; k < 3; ++k) ws_->SG1.set_cell(2, COL_Corr_Volo + k, row_tail[k]);
    ActivityForm form = activity_editor_show(*ws_, 2);
    form.texts[COL_Name] = "NUOVO";
    for (int k = 0; k < 3; ++k) form.texts[COL_Corr_Volo + k] = form_tail[k];
    QVERIFY(activity_editor_save(*db_, *ws_, front_, form).saved);
    // mid(COL_Corr_Volo) takes the row's last three cells, the tail.
    QCOMPARE(ws_->SG1.row(2).mid(COL_Corr_Volo), expected_tail);
    // activity_statement returning a value means the saved row can be turned into a write.
    QVERIFY(activity_statement(*ws_, 2).has_value()); // the row can be saved
}

// The choices begin with a "NULL" entry numbered kNullActivity, skip rows with an empty
// description (activity 2) and keep duplicate descriptions, each with its own number.
void TestEditors::recipe_choices_carry_numbers() {
    make_fixture();
    ws_->SG1.set_cell(2, COL_Name, "");
    ws_->SG1.set_cell(4, COL_Name, "A1"); // same description as activity 1
    const QVector<ActivityChoice> choices = recipe_activity_choices(*ws_);
    QStringList texts;
    QList<int> numbers;
    for (const ActivityChoice& c : choices) texts << c.text, numbers << c.activity;
    QCOMPARE(texts, (QStringList{"NULL", "A1", "A3", "A1", "A5"}));
    QCOMPARE(numbers, (QList<int>{kNullActivity, 1, 3, 4, 5}));

    // Choosing the second "A1" stores activity 4, not the first with that description.
    RecipeForm form = form_for(3);
    // choices[3] is the second "A1", i.e. activity 4.
    choose_activity(form.rows[0], choices[3]);
    QVERIFY(recipe_editor_save(*db_, *ws_, front_, form).saved);
    QCOMPARE(int(ws_->recipes.recipe_step_activity[2][0]), 4);
}

void TestEditors::recipe_save_packs_data() {
    QTest::addColumn<QList<int>>("activities"); // rows 1.. as chosen: -1 NULL, 0 empty
    QTest::addColumn<QStringList>("setpoints"); // as typed
    QTest::addColumn<QList<int>>("steps");
    QTest::addColumn<QList<double>>("values");
    // The NULL row is dropped and the later rows move up: {4, NULL, 5} packs to {4, 5}.
    QTest::newRow("NULL between two steps")
        << QList<int>{4, -1, 5} << QStringList{"10", "20", "30"} << QList<int>{4, 5} << QList<double>{10, 30};
    QTest::newRow("last step NULL") << QList<int>{1, 2, -1} << QStringList{"1", "2", "3"} << QList<int>{1, 2}
                                    << QList<double>{1, 2};
    QTest::newRow("empty setpoint is 0") << QList<int>{3, 2} << QStringList{"", "7.5"} << QList<int>{3, 2}
                                         << QList<double>{0, 7.5};
    // An empty activity, unlike NULL, stays as a step numbered 0.
    QTest::newRow("empty activity between steps is a step with none")
        << QList<int>{1, 0, 2} << QStringList{"1", "2", "3"} << QList<int>{1, 0, 2} << QList<double>{1, 2, 3};
    QTest::newRow("twenty steps") << QList<int>(20, 1) << QStringList(20, "0.5") << QList<int>(20, 1)
                                  << QList<double>(20, 0.5);
}

void TestEditors::recipe_save_packs() {
    QFETCH(QList<int>, activities);
    QFETCH(QStringList, setpoints);
    QFETCH(QList<int>, steps);
    QFETCH(QList<double>, values);
    make_fixture();
    RecipeForm form = form_for(1);
    form.name = "IMPASTO";
    const QVector<ActivityChoice> choices = recipe_activity_choices(*ws_);
    // Every form row is set, so rows left over from R1's three steps are cleared.
    for (int i = 0; i < kMaxSteps; ++i) {
        RecipeStepRow& row = form.rows[i];
        const int a = i < activities.size() ? activities[i] : 0;
        // The first three rows are always rewritten because R1 shows three steps; later rows with
        // 0 are left as shown.
        if (a != 0 || i < 3) {
            // The number is looked up among the choices; a number with no match gets an empty
            // choice.
            const auto it = std::find_if(choices.begin(), choices.end(), [a](const ActivityChoice& c) { return c.activity == a; });
            if (it != choices.end()) choose_activity(row, *it);
            else choose_activity(row, {QString(), 0});
        }
        // QStringList::value gives an empty string past the list, so unused rows get an empty
        // setpoint.
        type_setpoint(row, setpoints.value(i));
    }
    QVERIFY(recipe_editor_save(*db_, *ws_, front_, form).saved);
    QVERIFY(front_.messages.isEmpty());
    const RecipeTables& t = ws_->recipes;
    QCOMPARE(t.recipe_names[0], QString("IMPASTO"));
    QCOMPARE(ws_->List_Formula.caption(0), QString("IMPASTO"));
    QCOMPARE(int(t.recipe_step_count[0]), int(steps.size()));
    // All kMaxSteps slots are checked; value() yields 0 past the lists, so unused slots must hold
    // activity 0 and setpoint 0.
    for (int k = 0; k < kMaxSteps; ++k) {
        QCOMPARE(int(t.recipe_step_activity[0][k]), steps.value(k));
        QCOMPARE(t.recipe_step_setpoint[0][k], values.value(k));
    }
    // Compared with the file after the edit: differences are peach, and mark_value is back to 1.
    QCOMPARE(int(ws_->recipe_marks[0].name), 2);
    QCOMPARE(int(ws_->mark_value), 1);
    QVERIFY(ws_->recipes_modified);
    QCOMPARE(int(ws_->current_recipe), 1);
    // SG2 shows one more row than the recipe has steps.
    QCOMPARE(ws_->SG2.row_count(), int(steps.size()) + 1);
}

void TestEditors::recipe_save_refused_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("first");      // activity of row 1
    // Rows are counted from 1; the form's rows from 0.
    QTest::addColumn<int>("bad_row");    // row given a bad setpoint, 0 for none
    QTest::addColumn<QString>("bad_setpoint");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("cursor_row");
    // An empty name leaves cursor_row at 0, no step row; an empty or NULL first step points at row
    // 1.
    QTest::newRow("empty name") << "" << 1 << 0 << "" << text(T_CompilareTuttiICampi) << 0;
    QTest::newRow("first step NULL") << "X" << int(kNullActivity) << 0 << "" << text(T_RicettaVuota) << 1;
    QTest::newRow("first step empty") << "X" << 0 << 0 << "" << text(T_RicettaVuota) << 1;
    const QString r1 = text(T_Ricetta) + " 1, ";
    // As for weights, the comma becomes a point, so "2.5,1" is quoted as "2.5.1".
    QTest::newRow("two points in a setpoint of row 3") << "X" << 1 << 3 << "2.5,1" << float_error("2.5.1") + " - " + r1 + text(T_Passo) + " 3, SetPoint" << 3;
    QTest::newRow("setpoint beyond 32 bits") << "X" << 1 << 2 << "5000000000"
                                             << text(T_ValoreFuoriLimiti) + " - " + r1 + text(T_Passo) + " 2, SetPoint: 5000000000 " + text(T_Ammessi).arg("-2147483648", "2147483647") << 2;
    QTest::newRow("name the instrument cannot carry") << QString::fromUtf8("ZUPA Ź") << 1 << 0 << ""
                                                      << r1 + "Descrizione: " + text(T_CarattereNonAmmesso).arg(QString::fromUtf8("Ź (U+0179)")) << 0;
}

void TestEditors::recipe_save_refused() {
    QFETCH(QString, name);
    QFETCH(int, first);
    QFETCH(int, bad_row);
    QFETCH(QString, bad_setpoint);
    QFETCH(QString, message);
    QFETCH(int, cursor_row);
    make_fixture();
    // Snapshot of every recipe table, compared field by field after the refused save.
    const RecipeTables before = ws_->recipes;
    RecipeForm form = form_for(1);
    form.name = name;
    // Row 1 gets the data row's activity number, which alone decides the "empty recipe" cases.
    choose_activity(form.rows[0], {QStringLiteral("?"), first});
    // Row 2 gets a valid step, so a refusal cannot come from the second row.
    choose_activity(form.rows[1], {QStringLiteral("A2"), 2});
    type_setpoint(form.rows[0], "99");
    // No data row uses row 1 here, so the 99 typed above stays for those rows.
    if (bad_row) type_setpoint(form.rows[bad_row - 1], bad_setpoint);
    const RecipeSaveResult result = recipe_editor_save(*db_, *ws_, front_, form);
    QVERIFY(!result.saved);
    QCOMPARE(result.row, cursor_row);
    QCOMPARE(front_.messages, QStringList{message});
    // Nothing was written: name, count, steps and setpoints are as they were.
    QCOMPARE(ws_->recipes.recipe_names[0], before.recipe_names[0]);
    QCOMPARE(ws_->recipes.recipe_step_count[0], before.recipe_step_count[0]);
    QCOMPARE(ws_->recipes.recipe_step_activity[0], before.recipe_step_activity[0]);
    QCOMPARE(ws_->recipes.recipe_step_setpoint[0], before.recipe_step_setpoint[0]);
    // The list caption keeps the stored name on refusal.
    QCOMPARE(ws_->List_Formula.caption(0), QString("R1"));
    QVERIFY(!ws_->recipes_modified);
}

void TestEditors::recipe_untouched_rows_keep_their_values() {
    make_fixture();
    // One decimal, so the grid shows 12.345 as 12.3.
    ws_->ident.apply_decimals(1);
    // Activities 1 and 3 share a description, one is described "NULL", and a setpoint has more
    // decimals than the grid shows.
    ws_->SG1.set_cell(3, COL_Name, "A1");
    ws_->activity_names[2] = "A1";
    ws_->SG1.set_cell(5, COL_Name, "NULL");
    ws_->activity_names[4] = "NULL";
    ws_->recipes.recipe_step_setpoint[0][1] = 12.345;
    // Written to the file so the file also holds 12.345 and the duplicate descriptions.
    QVERIFY(save_recipe(*db_, *ws_, 1));
    RecipeForm form = form_for(1);
    QCOMPARE(form.rows[1].setpoint_text, QString("12.3"));
    // Row 3 shows activity 5, which is described "NULL", not the NULL choice.
    QCOMPARE(form.rows[2].activity_text, QString("NULL"));
    QCOMPARE(form.rows[3].activity_text, QString()); // beyond the step count: an empty row
    form.name = "RINOMINATA";
    // Only the name changed: untouched rows keep their stored numbers (3, not 1, despite the
    // shared description; 5, not NULL) and the full 12.345, not the shown 12.3.
    QVERIFY(recipe_editor_save(*db_, *ws_, front_, form).saved);
    QCOMPARE(int(ws_->recipes.recipe_step_count[0]), 3);
    QCOMPARE(int(ws_->recipes.recipe_step_activity[0][1]), 3);
    QCOMPARE(int(ws_->recipes.recipe_step_activity[0][2]), 5);
    QCOMPARE(ws_->recipes.recipe_step_setpoint[0][1], 12.345);
    // Unchanged steps keep their marks at 0.
    QCOMPARE(int(ws_->recipe_marks[0].activity[1]), 0);
    QCOMPARE(int(ws_->recipe_marks[0].setpoint[1]), 0);
}

// QTEST_GUILESS_MAIN runs the tests with a QCoreApplication, so no widgets or display are needed.
QTEST_GUILESS_MAIN(TestEditors)
#include "test_editors.moc"
