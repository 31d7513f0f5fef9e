// The recipe list (show_recipe, clicks, keys, footer and list commands) and the parameter and
// code pages (value handlers, input-function lists), on a real data-set file.

#include "database.h"
#include "file_commands.h"
#include "parameter_pages.h"
#include "parameter_store.h"
#include "recipe_list_editing.h"
#include "recipe_store.h"
#include "store_support.h"

#include <QtTest>
#include <memory>

using namespace mixora;
using namespace mixora::testing;

// Qt Test case driving the recipe list, recipe editing and parameter page handlers against the
// fixture's workspace `ws_`, database `db_`, recording front `front_` and temporary folder `dir_`,
// all inherited from StoreFixture.
class TestPages : public QObject, private StoreFixture {
    Q_OBJECT
private slots:
    // Qt Test calls init before every test function, so each test and each data row starts on a
    // freshly reset fixture; a failed reset fails that test instead of running it on stale state.
    void init();

    void show_recipe_fills_the_step_grid();
    void keys_data();
    void keys();
    void keys_on_an_empty_list();
    void clicks();
    void insert_data();
    void insert();
    void insert_when_full_data();
    void insert_when_full();
    void remove_recipe_data();
    void remove_recipe();
    void moves_data();
    void moves();

    void edited_parameter_colours();
    void input_lists_data();
    void input_lists();
    void input_lists_without_folder();

private:
    // The data-set file the workspace uses, which `sql_rows` and `sql_exec` open directly to check
    // what was saved.
    QString file() const { return ws_->filename; }
    // A saved data set of `recipes` recipes named R1, R2, ...; recipe i has i steps (at most 20).
    void make_recipes(int recipes);
    // Captions of the list widget in display order, one per recipe counted by `recipe_count()`:
    // what the user sees.
    QStringList names() const {
        QStringList out;
        for (int i = 0; i < ws_->recipe_count(); ++i) out << ws_->List_Formula.caption(i);
        return out;
    }
    // Names held in the recipe tables; the count is passed in because the tables keep slots past
    // the last recipe (a freed slot keeps a step count of 0), so only the first `count` are
    // compared.
    QStringList table_names(int count) const {
        QStringList out;
        for (int i = 0; i < count; ++i) out << ws_->recipes.recipe_names[i];
        return out;
    }

};

void TestPages::init() {
    QVERIFY(reset_fixture());
}

// Loads the data set, then overrides the sample step counts and saves each recipe by its 1-based
// number; clearing `recipes_modified` last lets each test see only the changes it makes itself.
void TestPages::make_recipes(int recipes) {
    carica_database(*db_, *ws_);
    fill_sample(*ws_, 5, recipes, 1);
    // Index i holds recipe i+1, so R3 at index 2 gets 3 steps; expected grid sizes in the tests
    // are derived from this.
    for (int i = 0; i < recipes; ++i) ws_->recipes.recipe_step_count[i] = uint8_t(qMin(i + 1, kMaxSteps));
    for (int i = 1; i <= recipes; ++i) QVERIFY(save_recipe(*db_, *ws_, i));
    ws_->recipes_modified = false;
}

// Saves recipe 2 with three steps, then changes one setpoint only in memory, so showing it must
// mark exactly that cell as differing from the file.
void TestPages::show_recipe_fills_the_step_grid() {
    make_recipes(2);
    ws_->ident.apply_decimals(2);
    RecipeTables& r = ws_->recipes;
    r.recipe_step_count[1] = 3;
    r.recipe_step_activity[1] = {2, 0, 4};
    r.recipe_step_setpoint[1] = {12.5, 0, -1.25};
    QVERIFY(save_recipe(*db_, *ws_, 2));
    // The only unsaved difference: step 3 goes from -1.25 in the file to 7 in memory.
    r.recipe_step_setpoint[1][2] = 7;
    // The mark value that show_recipe writes on a differing cell; the test expects 2 on that cell.
    ws_->mark_value = 2;
    show_recipe(*db_, *ws_, 2);
    QCOMPARE(int(ws_->current_recipe), 2);
    // One header row plus the three steps; with 2 decimals applied, 12.5 shows as "12.50".
    QCOMPARE(ws_->SG2.row_count(), 4);
    QCOMPARE(ws_->SG2.row(1), (QStringList{"1", "ATT2", "12.50"}));
    QCOMPARE(ws_->SG2.row(2), (QStringList{"2", "", "0.00"})); // activity 0 has no name
    QCOMPARE(ws_->SG2.row(3), (QStringList{"3", "ATT4", "7.00"}));
    // The marks of the shown recipe: the changed setpoint only.
    QCOMPARE(ws_->SG2.mark(3, 2), 2);
    QCOMPARE(ws_->SG2.mark(3, 1), 0);
    QCOMPARE(ws_->SG2.mark(1, 2), 0);
    QVERIFY(ws_->recipes_modified);

    // Recipe 0 means no recipe: the grid keeps only its header row.
    show_recipe(*db_, *ws_, 0);
    QCOMPARE(ws_->SG2.row_count(), 1);
}

// Page keys move five recipes and clamp to the list: Page Down from 3 of 9 gives 8, from 4 of 9
// gives 9; Page Up from 7 gives 2, from 4 or 5 gives 1. A current recipe beyond the list falls
// back to recipe 1 even for a key that is not navigation, which returns false.
void TestPages::keys_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("navigation");
    QTest::newRow("Page Down 3 of 6") << 6 << 3 << int(Qt::Key_PageDown) << 6 << true;
    QTest::newRow("Page Down 3 of 9") << 9 << 3 << int(Qt::Key_PageDown) << 8 << true;
    QTest::newRow("Page Down 4 of 9 reaches the end") << 9 << 4 << int(Qt::Key_PageDown) << 9 << true;
    QTest::newRow("Page Up 4") << 9 << 4 << int(Qt::Key_PageUp) << 1 << true;
    QTest::newRow("Page Up 5") << 9 << 5 << int(Qt::Key_PageUp) << 1 << true;
    QTest::newRow("Page Up 7") << 9 << 7 << int(Qt::Key_PageUp) << 2 << true;
    QTest::newRow("Up at the top") << 4 << 1 << int(Qt::Key_Up) << 1 << true;
    QTest::newRow("Left") << 4 << 3 << int(Qt::Key_Left) << 2 << true;
    QTest::newRow("Down") << 4 << 3 << int(Qt::Key_Down) << 4 << true;
    QTest::newRow("Right at the end") << 4 << 4 << int(Qt::Key_Right) << 4 << true;
    QTest::newRow("Home") << 4 << 3 << int(Qt::Key_Home) << 1 << true;
    QTest::newRow("End") << 4 << 2 << int(Qt::Key_End) << 4 << true;
    QTest::newRow("no current recipe, Down") << 4 << 0 << int(Qt::Key_Down) << 2 << true;
    QTest::newRow("beyond the list, End") << 4 << 9 << int(Qt::Key_End) << 4 << true;
    QTest::newRow("beyond the list, other key") << 4 << 9 << int(Qt::Key_A) << 1 << false;
    QTest::newRow("other key") << 4 << 3 << int(Qt::Key_Return) << 3 << false;
}

// The list selection is cleared first, so the item_index check proves the handler itself selected
// `expected - 1`.
void TestPages::keys() {
    QFETCH(int, count);
    QFETCH(int, current);
    QFETCH(int, key);
    QFETCH(int, expected);
    QFETCH(bool, navigation);
    make_recipes(count);
    ws_->current_recipe = uint16_t(current);
    ws_->List_Formula.set_item_index(-1);
    QCOMPARE(List_FormulaKeyDown(*db_, *ws_, key), navigation);
    QCOMPARE(int(ws_->current_recipe), expected);
    QCOMPARE(ws_->List_Formula.item_index(), expected - 1);
    // The grid shows the newly current recipe, which has `min(expected, kMaxSteps)` steps plus the
    // header row.
    QCOMPARE(ws_->SG2.row_count(), qMin(expected, kMaxSteps) + 1); // recipe i has i steps
}

// With no recipes, Down is not handled, selects nothing and must not flag the recipes as modified.
void TestPages::keys_on_an_empty_list() {
    carica_database(*db_, *ws_);
    ws_->recipes_modified = false;
    QCOMPARE(List_FormulaKeyDown(*db_, *ws_, Qt::Key_Down), false);
    QCOMPARE(ws_->List_Formula.item_index(), -1);
    QVERIFY(!ws_->recipes_modified);
}

// The grid is preset to five rows with row 2 selected, so the click must rebuild it (recipe 3:
// three steps plus header) and drop the stale selection.
void TestPages::clicks() {
    make_recipes(4);
    ws_->SG2.set_row_count(5);
    ws_->SG2.select_rows(2, 2);
    List_FormulaItemClick(*db_, *ws_, 2);
    QCOMPARE(int(ws_->current_recipe), 3);
    QCOMPARE(ws_->SG2.row_count(), 4);
    QCOMPARE(ws_->SG2.selection_top(), -1);

    // A right click selects the item as well as showing it: index 1 gives recipe 2 with 2 steps.
    List_FormulaRightMouseDown(*db_, *ws_, 1);
    QCOMPARE(ws_->List_Formula.item_index(), 1);
    QCOMPARE(int(ws_->current_recipe), 2);
    QCOMPARE(ws_->SG2.row_count(), 3);

    // Below the last item: nothing selected, no steps.
    List_FormulaRightMouseDown(*db_, *ws_, -1);
    QCOMPARE(ws_->List_Formula.item_index(), -1);
    QCOMPARE(ws_->SG2.row_count(), 1);
    // With nothing selected, Cancella removes nothing; all four recipes stay.
    recipe_CancellaClick(*db_, *ws_, front_);
    QCOMPARE(ws_->recipe_count(), 4);
}

// Inserisci places the new recipe at the selected item, index 2 giving recipe 3; with nothing
// selected, or from the footer even with a recipe selected, it is appended as number 6.
void TestPages::insert_data() {
    QTest::addColumn<bool>("footer");
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("position"); // 1-based number of the new recipe
    QTest::newRow("Inserisci on recipe 3") << false << 2 << 3;
    QTest::newRow("Inserisci with nothing selected") << false << -1 << 6;
    QTest::newRow("footer with recipe 2 selected") << true << 1 << 6;
}

// The opener records each call and checks that current_recipe is already the new number when the
// editor is opened.
void TestPages::insert() {
    QFETCH(bool, footer);
    QFETCH(int, selected);
    QFETCH(int, position);
    make_recipes(5);
    ws_->List_Formula.set_item_index(selected);
    QList<int> opened;
    // Captures by reference so `opened` and `ws_` are the test's own objects.
    const RecipeEditorOpener opener = [&](int n) {
        opened << n;
        QCOMPARE(int(ws_->current_recipe), n); // the editor opens on the new recipe
    };
    if (footer)
        List_FormulaFooterClick(*db_, *ws_, front_, opener);
    else
        recipe_InserisciClick(*db_, *ws_, front_, opener);

    // Built from R1..R5 with the default name inserted at the new position, e.g. position 3 gives
    // R1, R2, "Nuova Ricetta", R3, R4, R5.
    QStringList expected{"R1", "R2", "R3", "R4", "R5"};
    expected.insert(position - 1, "Nuova Ricetta");
    QCOMPARE(names(), expected);
    QCOMPARE(table_names(6), expected);
    QCOMPARE(opened, QList<int>{position});
    QCOMPARE(int(ws_->current_recipe), position);
    QCOMPARE(ws_->List_Formula.item_index(), position - 1);
    // A new recipe holds one step of activity 1 with setpoint 0; activity 0 in the second slot
    // shows no further step.
    const int i = position - 1;
    QCOMPARE(int(ws_->recipes.recipe_step_count[i]), 1);
    QCOMPARE(int(ws_->recipes.recipe_step_activity[i][0]), 1);
    QCOMPARE(ws_->recipes.recipe_step_setpoint[i][0], 0.0);
    QCOMPARE(int(ws_->recipes.recipe_step_activity[i][1]), 0);
    // The recipes after it moved up by one with their steps (recipe k had k steps).
    for (int k = position + 1; k <= 6; ++k) QCOMPARE(int(ws_->recipes.recipe_step_count[k - 1]), k - 1);
    // The grid shows the new recipe's single step.
    QCOMPARE(ws_->SG2.row(1), (QStringList{"1", "ATT1", "0"}));
    QVERIFY(ws_->recipes_modified);
    QVERIFY(front_.messages.isEmpty());
}

// Each row fills the data set to exactly its capacity before inserting.
void TestPages::insert_when_full_data() {
    QTest::addColumn<int>("capacity");
    QTest::addColumn<bool>("footer");
    QTest::newRow("1000, Inserisci") << 1000 << false;
    QTest::newRow("1000, footer") << 1000 << true;
    QTest::newRow("100, Inserisci") << 100 << false;
}

// Selecting index 4 checks that a refused insert leaves R5 in place and adds nothing, with exactly
// one message to the user.
void TestPages::insert_when_full() {
    QFETCH(int, capacity);
    QFETCH(bool, footer);
    ws_->ident.recipe_capacity = capacity;
    carica_database(*db_, *ws_);
    fill_sample(*ws_, 2, capacity, 1);
    ws_->List_Formula.set_item_index(4);
    if (footer)
        List_FormulaFooterClick(*db_, *ws_, front_);
    else
        recipe_InserisciClick(*db_, *ws_, front_);
    QCOMPARE(front_.messages, QStringList{"Impossibile aggiungere altre ricette"});
    QCOMPARE(ws_->recipe_count(), capacity);
    QCOMPARE(ws_->recipes.recipe_names[4], QStringLiteral("R5"));
}

// shown_steps is the step count of the recipe shown after the deletion, and -1 marks the row where
// nothing is selected and nothing is deleted. Deleting recipe 2 shows R3, now at that place, with
// 3 steps; deleting the last keeps number 5 current, now an empty slot with 0 steps.
void TestPages::remove_recipe_data() {
    QTest::addColumn<int>("selected");
    QTest::addColumn<QStringList>("remaining");
    QTest::addColumn<int>("shown_steps");
    QTest::newRow("recipe 2 of 5") << 1 << QStringList{"R1", "R3", "R4", "R5"} << 3;
    QTest::newRow("the last") << 4 << QStringList{"R1", "R2", "R3", "R4"} << 0;
    QTest::newRow("nothing selected") << -1 << QStringList{"R1", "R2", "R3", "R4", "R5"} << -1;
}

// Recipe 1 is shown and the modified flag cleared first, so the row with nothing selected can
// verify that current_recipe and the flag are untouched.
void TestPages::remove_recipe() {
    QFETCH(int, selected);
    QFETCH(QStringList, remaining);
    QFETCH(int, shown_steps);
    make_recipes(5);
    show_recipe(*db_, *ws_, 1);
    ws_->recipes_modified = false;
    ws_->List_Formula.set_item_index(selected);
    recipe_CancellaClick(*db_, *ws_, front_);
    QCOMPARE(names(), remaining);
    QCOMPARE(table_names(remaining.size()), remaining);
    if (shown_steps < 0) {
        QCOMPARE(int(ws_->current_recipe), 1);
        QVERIFY(!ws_->recipes_modified);
        return;
    }
    QCOMPARE(ws_->SG2.row_count(), shown_steps + 1);
    QCOMPARE(int(ws_->current_recipe), selected + 1);
    QCOMPARE(int(ws_->recipes.recipe_step_count[4]), 0); // the freed slot holds no recipe
    QVERIFY(ws_->recipes_modified);

    // Saved, the file loses the deleted number.
    front_.answers = {true};
    // The save consumes the queued "yes" answer; afterwards the Recipes table, in id order, must
    // hold exactly the remaining names.
    bt_dbsaveClick(*db_, *ws_, front_);
    QCOMPARE(sql_rows(file(), "SELECT Nome FROM Recipes ORDER BY id"), remaining);
}

// Moves past either end, or with nothing selected, change nothing and leave the grid as it was.
void TestPages::moves_data() {
    QTest::addColumn<bool>("up");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<int>("shown_steps"); // -1: nothing shown anew
    QTest::newRow("down on the first") << false << 0 << QStringList{"R2", "R1", "R3"} << 2;
    QTest::newRow("up on the third") << true << 2 << QStringList{"R1", "R3", "R2"} << 2;
    QTest::newRow("up on the first") << true << 0 << QStringList{"R1", "R2", "R3"} << -1;
    QTest::newRow("down on the last") << false << 2 << QStringList{"R1", "R2", "R3"} << -1;
    QTest::newRow("nothing selected") << false << -1 << QStringList{"R1", "R2", "R3"} << -1;
}

// The grid is preset to nine rows as a sentinel: it stays at 9 unless the move shows a recipe
// anew. The selection stays at the same index and the grid shows the recipe that moved there, e.g.
// R2 with 2 steps after "down on the first".
void TestPages::moves() {
    QFETCH(bool, up);
    QFETCH(int, selected);
    QFETCH(QStringList, order);
    QFETCH(int, shown_steps);
    make_recipes(3);
    ws_->SG2.set_row_count(9);
    ws_->List_Formula.set_item_index(selected);
    if (up)
        recipe_SpostaSuClick(*db_, *ws_, front_);
    else
        recipe_SpostaGiuClick(*db_, *ws_, front_);
    QCOMPARE(names(), order);
    QCOMPARE(table_names(3), order);
    QCOMPARE(ws_->List_Formula.item_index(), selected);
    QCOMPARE(ws_->SG2.row_count(), shown_steps < 0 ? 9 : shown_steps + 1);
    // Steps travel with their recipe.
    for (int i = 0; i < 3; ++i) QCOMPARE(int(ws_->recipes.recipe_step_count[i]), order[i].mid(1).toInt());
}

// Mark 1 (yellow) is used until a parameter is edited; the first edit switches `mark_value` to 2
// (peach) for all later differences, and an edit back to the stored value clears the mark to 0.
void TestPages::edited_parameter_colours() {
    carica_database(*db_, *ws_);
    fill_sample(*ws_, 1, 0, 0);
    QVERIFY(save_parameters(*db_, *ws_));
    ws_->parameters_modified = false;
    QCOMPARE(int(ws_->mark_value), 1);

    // At start-up a difference found by a comparison is yellow.
    ws_->parameters.set_text(9, "1");
    compare_parameter(*db_, *ws_, 9);
    QCOMPARE(ws_->parameters.control(9).mark, 1);

    // Leaving ed_livmax after typing another value: peach; typing the stored value back: white.
    ws_->parameters.set_text(10, "11");
    ed_CzeroExit(*db_, *ws_, 10);
    QCOMPARE(int(ws_->mark_value), 2);
    QCOMPARE(ws_->parameters.control(10).mark, 2);
    QVERIFY(ws_->parameters_modified);
    // "10.50" equals the stored value, so the mark clears even though the text typed earlier
    // differed.
    ws_->parameters.set_text(10, "10.50");
    ed_CzeroExit(*db_, *ws_, 10);
    QCOMPARE(ws_->parameters.control(10).mark, 0);

    // Once a parameter was edited, new differences are peach, on every page.
    ws_->parameters.set_item_index(24, 3);
    cb_In6Change(*db_, *ws_, 24);
    QCOMPARE(ws_->parameters.control(24).mark, 2);
    // A trailing space counts as a difference for a text parameter.
    ws_->parameters.set_text(35, "Testo 35 ");
    ed_Header1Exit(*db_, *ws_, 35);
    QCOMPARE(ws_->parameters.control(35).mark, 2);
    ws_->parameters.set_text(35, "Testo 35");
    ed_Header1Exit(*db_, *ws_, 35);
    QCOMPARE(ws_->parameters.control(35).mark, 0);
}

// first_two is the list size for inputs 1 and 2 and others the size for inputs 3 to 6, one item
// longer and ending in "Sel. Ric". For variant 07 the sizes grow with the release; an empty or
// other variant yields empty lists.
void TestPages::input_lists_data() {
    QTest::addColumn<QString>("variant");
    QTest::addColumn<int>("release");
    QTest::addColumn<int>("first_two");
    QTest::addColumn<int>("others");
    QTest::addColumn<QString>("last_of_first");
    QTest::newRow("none identified") << "" << 0 << 0 << 0 << "";
    QTest::newRow("07 release 14") << "07" << 14 << 11 << 12 << "Sel.N/L";
    QTest::newRow("07 release 18") << "07" << 18 << 15 << 16 << "C.T.Ric";
    QTest::newRow("07 release 20") << "07" << 20 << 16 << 17 << "Ult.Ciclo";
    QTest::newRow("15") << "15" << 10 << 12 << 13 << "Att.Conf.";
    QTest::newRow("other variant") << "09" << 30 << 0 << 0 << "";
}

// Writes a Parameters row (input 1 = 3, input 6 = 11) and changes control 1 in memory, so the
// refill must rebuild the lists of controls 20 to 25 and reload every value from the file.
void TestPages::input_lists() {
    QFETCH(QString, variant);
    QFETCH(int, release);
    QFETCH(int, first_two);
    QFETCH(int, others);
    QFETCH(QString, last_of_first);
    carica_database(*db_, *ws_);
    QVERIFY(sql_exec(file(), "INSERT INTO Parameters (id, Cont_Zero, Funzione_In1, Funzione_In2, Funzione_In3, Funzione_In4, "
                                 "Funzione_In5, Funzione_In6) VALUES (1, '2.5', 3, 0, 0, 0, 0, 11);"));
    ws_->ident.variant = variant;
    ws_->ident.release = release;
    ws_->parameters.set_text(1, "changed");
    refill_input_lists(*db_, *ws_);
    for (int input = 1; input <= 6; ++input) {
        const QStringList items = ws_->parameters.control(19 + input).items;
        QCOMPARE(items.size(), input <= 2 ? first_two : others);
        // QStringList::value returns an empty string past the end, which matches the empty-list
        // rows.
        if (input <= 2) QCOMPARE(items.value(items.size() - 1), last_of_first);
        if (input > 2 && others > 0) QCOMPARE(items.last(), QStringLiteral("Sel. Ric"));
    }
    // Reloaded from the file: each list selects its stored item where it has one.
    QCOMPARE(ws_->parameters.text(1), QStringLiteral("2.5"));
    // A stored item is selected only when the list is long enough: for variant 07 release 14 that
    // gives 3 and 11; with empty lists both stay at -1.
    QCOMPARE(ws_->parameters.item_index(20), others > 3 ? 3 : -1);
    QCOMPARE(ws_->parameters.item_index(25), others > 11 ? 11 : -1);
}

// Points the data set into a folder that does not exist and clears the variant; the refill must
// leave the lists that carica_database had loaded as they were.
void TestPages::input_lists_without_folder() {
    carica_database(*db_, *ws_);
    const QStringList before = ws_->parameters.control(22).items;
    QVERIFY(!before.isEmpty());
    ws_->filename = dir_->filePath("gone/data.db");
    ws_->ident.variant.clear();
    refill_input_lists(*db_, *ws_);
    QCOMPARE(ws_->parameters.control(22).items, before);
}

// Builds a main that runs TestPages under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestPages)
#include "test_pages.moc"
