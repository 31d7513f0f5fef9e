// The data-set file: tables, migration, statement texts, the three stores and bad files.

#include "activity_store.h"
#include "database.h"
#include "file_commands.h"
#include "formats.h"
#include "parameter_store.h"
#include "recipe_store.h"
#include "schema.h"
#include "store_support.h"
#include "texts.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>
#include <cmath>
#include <limits>
#include <memory>

using namespace mixora;
using namespace mixora::testing;

// Tests for the three stores and their file handling. Each slot works on the fixture it inherits
// privately from StoreFixture: db_, ws_, dir_, front_ and the log helpers.
class TestStore : public QObject, private StoreFixture {
    Q_OBJECT
private slots:
    void init();

    void create_statements();
    void creates_leave_existing_tables();
    void migration_data();
    void migration();
    void migration_defaults_at_first_show();
    void first_show_without_file();
    void missing_folder_touches_nothing();

    void activity_statement_example();
    void activity_choices_data();
    void activity_choices();
    void activity_hidden_second_output();
    void activity_save_load_delete();
    void compare_activity_field_cases_data();
    void compare_activity_field_cases();

    void recipe_statement_example();
    void recipe_round_trip();
    void setpoint_texts();
    void recipe_malformed_rows_data();
    void recipe_malformed_rows();
    void compare_recipe_marks();
    void count_recipes_without_table();

    void parameters_statement_example();
    void parameters_round_trip();
    void timer_stop_load_data();
    void timer_stop_load();
    void compare_parameter_colours_data();
    void compare_parameter_colours();
    void parameters_without_row();

    void quotes_in_texts_data();
    void quotes_in_texts();
    void numbers_that_are_not_plain_data();
    void numbers_that_are_not_plain();
    void setpoint_without_decimal_form();

    void file_that_is_not_a_database_data();
    void file_that_is_not_a_database();
    void locked_file();
    void read_only_file();
    void non_ascii_path();

private:
    // Builds a file name inside dir_, so every file a slot makes sits in the fixture's folder.
    QString path(const QString& name) const { return dir_->filePath(name); }
    QString file() const { return ws_->filename; }
    // Creates Activity, Recipes and Parameters through the stores' own creators. It then replaces
    // the reading connection on the file, so later reads go through a connection opened after the
    // tables exist.
    void create_tables() {
        create_activity_table(*db_, *ws_);
        create_recipe_table(*db_, *ws_);
        create_parameter_table(*db_, *ws_);
        db_->replace_reading_connection(file());
    }
    // A table with the first `columns` columns of the current layout.
    void create_old_table(const QString& table, int columns);

};

// Runs before every slot. A failed reset stops the slot, and the reading connection is reopened on
// the reset file name, so no slot sees another slot's file.
void TestStore::init() {
    QVERIFY(reset_fixture());
    db_->replace_reading_connection(ws_->filename);
}

// Builds the current layout in a separate file, layout.db. It creates the table in the data file
// from the first `columns` definitions and inserts one row: id 1, then each column's position as
// quoted text, so 4 columns give (1,'1','2','3'). Only the name Activity is matched; any other
// name takes the Parameters layout.
void TestStore::create_old_table(const QString& table, int columns) {
    // The column definitions of the current layout, cut to the older width.
    const QString layout = path(QStringLiteral("layout.db"));
    QVERIFY(sql_exec(layout, table == QLatin1String("Activity") ? create_activity_statement()
                                                                 : create_parameter_statement()));
    // table_columns lists columns only, as create_statements shows with 18 for Activity. The key
    // clause is therefore written again in the CREATE below.
    const QStringList defs = table_columns(layout, table).mid(0, columns);
    QVERIFY(sql_exec(file(), QStringLiteral("CREATE TABLE %1 (%2, PRIMARY KEY (id));").arg(table, defs.join(u','))));
    QStringList values;
    for (int i = 0; i < columns; ++i) values << (i == 0 ? QStringLiteral("1") : QStringLiteral("'%1'").arg(i));
    QVERIFY(sql_exec(file(), QStringLiteral("INSERT INTO %1 VALUES (%2);").arg(table, values.join(u','))));
}

// Checks the exact creation texts. Activity is checked line by line with CRLF breaks. Recipes is
// checked through its 45 lines: the opening line, id, Nome, Passi, twenty Activity/Setpoint pairs
// and the key clause, 1 + 3 + 40 + 1. Parameters must be a single line.
void TestStore::create_statements() {
    const QString activity = QStringList{
        "CREATE TABLE IF NOT EXISTS Activity (", "  id INTEGER,", "  Name TEXT,", "  Activity TEXT,",
        "  Preset TEXT,", "  Fly TEXT,", "  Tolerance TEXT,", "  Waittime REAL,", "  Timeout REAL,",
        "  out_high INTEGER,", "  out_slow INTEGER,", "  out_h_state TEXT,", "  out_s_state TEXT,",
        "  input INTEGER,", "  Spill_On TEXT,", "  Spill_Off TEXT,", "  Corr_Volo INTEGER,", "  Riaggancio TEXT,",
        "  out_slow_2 INTEGER,", "  PRIMARY KEY (id));"}.join("\r\n");
    QCOMPARE(create_activity_statement(), activity);

    const QStringList recipe = create_recipe_statement().split("\r\n");
    QCOMPARE(recipe.size(), 45);
    QCOMPARE(recipe.mid(0, 6), (QStringList{"CREATE TABLE IF NOT EXISTS Recipes (", "  id INTEGER,", "  Nome TEXT,",
                                            "  Passi INTEGER,", "  Activity_1 INTEGER,", "  Setpoint_1 TEXT,"}));
    QCOMPARE(recipe[16], QStringLiteral("  Activity_7 INTEGER,"));
    QCOMPARE(recipe[43], QStringLiteral("  Setpoint_20 TEXT,"));
    QCOMPARE(recipe[44], QStringLiteral("  PRIMARY KEY (id));"));

    const QString parameters = create_parameter_statement();
    QVERIFY(!parameters.contains(u'\n') && !parameters.contains(u'\r'));
    QVERIFY(parameters.startsWith(
        "CREATE TABLE IF NOT EXISTS Parameters ( id INTEGER,  Cont_Zero TEXT,  Sogl_Scar TEXT,"));
    QVERIFY(parameters.contains(",  Out_Liv_Min INTEGER,  Out_Liv_Max INTEGER,"));
    QVERIFY(parameters.contains(",  Modo_Timer TEXT,  Timer_Stop TEXT,  Tara_inizio_Dos INTEGER,"));
    QVERIFY(parameters.contains(",  Funzione_In6 INTEGER,  Consenso_Dos INTEGER,  Header_1 TEXT,"));
    QVERIFY(parameters.endsWith(",  Code_5 TEXT,  In_Consenso INTEGER,  PRIMARY KEY (id));"));

    // The tables built from those texts have 18 Activity columns, with Corr_Volo at 0-based
    // position 15. Recipes has 43 columns (3 + 2 × 20) and Parameters has 41.
    create_tables();
    QCOMPARE(table_columns(file(), "Activity").size(), 18);
    QCOMPARE(table_columns(file(), "Activity")[15], QStringLiteral("Corr_Volo INTEGER"));
    QCOMPARE(table_columns(file(), "Recipes").size(), 43);
    QCOMPARE(table_columns(file(), "Recipes")[42], QStringLiteral("Setpoint_20 TEXT"));
    QCOMPARE(table_columns(file(), "Parameters").size(), 41);
    QCOMPARE(table_columns(file(), "Parameters")[40], QStringLiteral("In_Consenso INTEGER"));
    QVERIFY(log_lines().isEmpty());
}

// Every creation text uses IF NOT EXISTS. A second create therefore keeps the saved recipe row,
// and keeps an old 16-column Activity table at its width; widening is left to migration.
void TestStore::creates_leave_existing_tables() {
    create_old_table("Activity", 16);
    create_tables();
    QVERIFY(sql_exec(file(), "INSERT INTO Recipes (id, Nome, Passi) VALUES (1, 'A', 0);"));
    create_tables();
    QCOMPARE(sql_rows(file(), "SELECT id, Nome FROM Recipes;"), QStringList{"1|A"});
    QCOMPARE(table_columns(file(), "Activity").size(), 16);
}

// Each row gives the old table and its width, and the columns migration must append, in order. It
// also gives the expected activity_migration and parameters_migrated values and which modified
// flags get set.
void TestStore::migration_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<int>("activity_migration");
    QTest::addColumn<int>("parameters_migrated");
    QTest::addColumn<bool>("activities_modified");
    QTest::addColumn<bool>("parameters_modified");

    // A 15-column Activity table gets the three columns after Spill_Off appended. It is the only
    // Activity width that sets activities_modified.
    QTest::newRow("Activity 15") << "Activity" << 15
                                 << QStringList{"Corr_Volo TEXT", "Riaggancio TEXT", "Out_Slow_2 INTEGER"} << 1 << 0
                                 << true << false;
    // A 16-column Activity table gets no column, no state value and no flag, unlike the 15 and 17
    // cases around it.
    QTest::newRow("Activity 16 left alone") << "Activity" << 16 << QStringList{} << 0 << 0 << false << false;
    // An Activity table with 17 columns lacks only Out_Slow_2. It gets activity_migration 2 but no
    // modified flag.
    QTest::newRow("Activity 17") << "Activity" << 17 << QStringList{"Out_Slow_2 INTEGER"} << 2 << 0 << false << false;
    QTest::newRow("Activity 18 current") << "Activity" << 18 << QStringList{} << 0 << 0 << false << false;

    const QStringList stage2{"Tara_Dos TEXT", "Stampa_Dos TEXT", "Fun_In1 TEXT", "Fun_In2 TEXT",
                             "Fun_In3 TEXT",  "Fun_In4 TEXT",    "Fun_In5 TEXT", "Fun_In6 TEXT"};
    const QStringList stage3{"Consenso_Dos TEXT", "Header_1 TEXT",  "Header_2 TEXT",  "Header_3 TEXT",
                             "CodName_1 TEXT",    "CodName_2 TEXT", "CodName_3 TEXT", "CodName_4 TEXT",
                             "CodName_5 TEXT",    "Code_1 TEXT",    "Code_2 TEXT",    "Code_3 TEXT",
                             "Code_4 TEXT",       "Code_5 TEXT",    "In_Consenso TEXT"};
    // Every Parameters width ends at 41 columns: 17 + 1 + 8 + 15, 18 + 8 + 15 and 26 + 15.
    QTest::newRow("Parameters 17") << "Parameters" << 17 << QStringList{"Timer_Stop TEXT"} + stage2 + stage3 << 0
                                   << 1 << false << true;
    QTest::newRow("Parameters 18") << "Parameters" << 18 << stage2 + stage3 << 0 << 1 << false << true;
    QTest::newRow("Parameters 26") << "Parameters" << 26 << stage3 << 0 << 1 << false << true;
    QTest::newRow("Parameters 41 current") << "Parameters" << 41 << QStringList{} << 0 << 0 << false << false;
}

// Builds the old table and runs that table's migration. The new column list must be the old one
// with exactly `added` appended, and the state values and flags must match the data row.
void TestStore::migration() {
    QFETCH(QString, table);
    QFETCH(int, columns);
    QFETCH(QStringList, added);
    create_old_table(table, columns);
    const QStringList before = table_columns(file(), table);
    const QStringList row_before = sql_rows(file(), "SELECT * FROM " + table);

    if (table == QLatin1String("Activity"))
        migrate_activity_table(*db_, *ws_);
    else
        migrate_parameter_table(*db_, *ws_);

    QCOMPARE(table_columns(file(), table), before + added);
    QFETCH(int, activity_migration);
    QFETCH(int, parameters_migrated);
    QFETCH(bool, activities_modified);
    QFETCH(bool, parameters_modified);
    QCOMPARE(int(db_->activity_migration), activity_migration);
    QCOMPARE(int(db_->parameters_migrated), parameters_migrated);
    QCOMPARE(ws_->activities_modified, activities_modified);
    QCOMPARE(ws_->parameters_modified, parameters_modified);
    // The old values stay; the new columns are empty.
    QVERIFY(sql_rows(file(), "SELECT * FROM " + table).value(0).startsWith(row_before.value(0)));
    QVERIFY(log_lines().isEmpty());
}

// Opening at first show migrates both old tables, creates Recipes and loads what they hold. Rows 1
// and 2 must show the new columns' defaults: "0.0", "NO" and "0".
void TestStore::migration_defaults_at_first_show() {
    create_old_table("Activity", 15);
    // Fifteen values, to fit the old Activity width.
    QVERIFY(sql_exec(file(), "INSERT INTO Activity VALUES (2,'B','TIMER','1','1','1',1,1,1,1,'N.APERTA','N.APERTA',1,'0','0');"));
    create_old_table("Parameters", 17);
    open_data_set_at_first_show(*db_, *ws_);

    // Two activities give three SG1 rows; first_show_without_file shows one row for none.
    QCOMPARE(ws_->SG1.row_count(), 3);
    QCOMPARE(ws_->SG1.cell(2, COL_Name), QStringLiteral("B"));
    for (int row : {1, 2}) {
        QCOMPARE(ws_->SG1.cell(row, COL_Corr_Volo), QStringLiteral("0.0"));
        QCOMPARE(ws_->SG1.cell(row, COL_Riaggancio), QStringLiteral("NO"));
        QCOMPARE(ws_->SG1.cell(row, COL_out_slow_2), QStringLiteral("0"));
    }
    // Parameter 17 sits in the 18th column, Timer_Stop, the first column the 17-column table
    // lacked, so it shows the default "0.0". Parameter 40 is the last column. Parameter 1 keeps
    // the '1' written by create_old_table.
    QCOMPARE(ws_->parameters.text(17), QStringLiteral("0.0"));
    QCOMPARE(ws_->parameters.text(40), QStringLiteral("0"));
    QCOMPARE(ws_->parameters.text(1), QStringLiteral("1"));
    QVERIFY(ws_->activities_modified);
    QVERIFY(ws_->parameters_modified);
    QCOMPARE(table_columns(file(), "Activity").size(), 18);
    QCOMPARE(table_columns(file(), "Parameters").size(), 41);
    QCOMPARE(table_columns(file(), "Recipes").size(), 43);
}

// With no file at all, first show creates all three tables at their current widths and loads no
// activity. lb_name shows only the file's name.
void TestStore::first_show_without_file() {
    open_data_set_at_first_show(*db_, *ws_);
    // Nothing to migrate in a new file: nothing failed, nothing logged.
    QCOMPARE(log_lines(), QStringList());
    QCOMPARE(table_columns(file(), "Activity").size(), 18);
    QCOMPARE(table_columns(file(), "Recipes").size(), 43);
    QCOMPARE(table_columns(file(), "Parameters").size(), 41);
    QCOMPARE(sql_value(file(), "SELECT count(*) FROM Activity"), QStringLiteral("0"));
    QCOMPARE(ws_->SG1.row_count(), 1);
    QCOMPARE(ws_->lb_name(), QStringLiteral("data.db"));
}

// The file name points into a folder that does not exist. First show, save and read must neither
// create the folder nor change SG1. Both buttons answer with the same message and ask no question.
void TestStore::missing_folder_touches_nothing() {
    ws_->filename = path("absent/data.db");
    db_->replace_reading_connection(ws_->filename);
    ws_->SG1.set_row_count(3);
    open_data_set_at_first_show(*db_, *ws_);
    QVERIFY(log_lines().isEmpty());
    QVERIFY(!QFileInfo::exists(path("absent")));
    QCOMPARE(ws_->SG1.row_count(), 3);
    bt_dbsaveClick(*db_, *ws_, front_);
    bt_dbreadClick(*db_, *ws_, front_, kPageActivities);
    QCOMPARE(front_.messages, (QStringList{"Database non caricato!", "Database non caricato!"}));
    QVERIFY(front_.questions.isEmpty());
    QVERIFY(!QFileInfo::exists(path("absent")));
}

// activity_statement writes the row number as id, numeric columns bare and text columns quoted,
// one value per line joined by CRLF.
void TestStore::activity_statement_example() {
    ws_->SG1.set_row_count(4);
    ws_->SG1.set_row(3, {"3", "FARINA", "DOS.AUTO", "10.0", "0.5", "0.2", "1.0", "30.0", "1", "2", "N.APERTA",
                         "N.APERTA", "0", "0.0", "0.0", "0.0", "NO", "0"});
    const QString expected = QStringList{"REPLACE INTO Activity VALUES (3,", "'FARINA',", "'DOS.AUTO',", "10.0,",
                                         "0.5,", "0.2,", "1.0,", "30.0,", "1,", "2,", "'N.APERTA',", "'N.APERTA',",
                                         "0,", "0.0,", "0.0,", "0.0,", "'NO',", "0);"}
                                 .join("\r\n");
    QCOMPARE(activity_statement(*ws_, 3).value_or(QString()), expected);

    create_tables();
    QVERIFY(save_activity(*db_, *ws_, 3));
    // The engine's affinities: numbers into TEXT columns keep their canonical text, 0.0 into an
    // INTEGER column becomes 0.
    QCOMPARE(sql_rows(file(), "SELECT * FROM Activity"),
             QStringList{"3|FARINA|DOS.AUTO|10.0|0.5|0.2|1.0|30.0|1|2|N.APERTA|N.APERTA|0|0.0|0.0|0|NO|0"});
    // A second save of the same id replaces the row. The preset text "12.50" goes in bare as a
    // number, so the TEXT column keeps 12.5.
    ws_->SG1.set_cell(3, COL_Preset, "12.50");
    QVERIFY(save_activity(*db_, *ws_, 3));
    QCOMPARE(sql_value(file(), "SELECT Preset FROM Activity"), QStringLiteral("12.5"));
    QVERIFY(log_lines().isEmpty());
}

// Each row gives the variant passed to identify, the column, and the text put in SG1. It also
// gives the text expected in the file and the text expected back in SG1 after load.
void TestStore::activity_choices_data() {
    QTest::addColumn<QString>("variant");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("loaded");
    QTest::newRow("07 DOS.MAN") << "07" << int(COL_Activity) << "DOS.MAN" << "DOS.MAN" << "DOS.MAN";
    // Under variant 15, ATT.CONF is written as DOS.MAN. A stored DOS.MAN reads back as ATT.CONF
    // there, as the "15 DOS.MAN not shown" row checks.
    QTest::newRow("15 ATT.CONF") << "15" << int(COL_Activity) << "ATT.CONF" << "DOS.MAN" << "ATT.CONF";
    QTest::newRow("15 DOS.SCA.") << "15" << int(COL_Activity) << "DOS.SCA." << "TIMER" << "DOS.SCA.";
    // Under variant 15 an empty cell is stored as USCITA and loads back empty. Under 07 it becomes
    // DOS.AUTO and loads as that.
    QTest::newRow("15 empty -> first empty slot") << "15" << int(COL_Activity) << "" << "USCITA" << "";
    QTest::newRow("07 empty -> slot 0") << "07" << int(COL_Activity) << "" << "DOS.AUTO" << "DOS.AUTO";
    // A text that is no choice (a value of the file, or of another variant) is kept as it is.
    QTest::newRow("07 case differs") << "07" << int(COL_Activity) << "timer" << "timer" << "timer";
    QTest::newRow("15 DOS.MAN not shown") << "15" << int(COL_Activity) << "DOS.MAN" << "DOS.MAN" << "ATT.CONF";
    QTest::newRow("fast logic") << "07" << int(COL_out_h_state) << "N.CHIUSA" << "N.CHIUSA" << "N.CHIUSA";
    QTest::newRow("slow logic unknown") << "07" << int(COL_out_s_state) << "?" << "?" << "?";
    QTest::newRow("re-hook") << "07" << int(COL_Riaggancio) << "SI" << "SI" << "SI";
}

// Saves one sample row with the chosen cell and checks the stored text. It then overwrites the
// cell with "x" so the load has to set it. Finally it checks the loaded text and that the field
// compares equal to the file.
void TestStore::activity_choices() {
    QFETCH(QString, variant);
    QFETCH(int, column);
    QFETCH(QString, shown);
    QFETCH(QString, stored);
    QFETCH(QString, loaded);
    // Variant 15 is identified with 10, every other variant with 20.
    identify(*ws_, variant, variant == "15" ? 10 : 20);
    create_tables();
    ws_->SG1.set_row_count(2);
    ws_->SG1.set_row(1, sample_activity(1));
    ws_->SG1.set_cell(1, column, shown);
    QVERIFY(save_activity(*db_, *ws_, 1));
    const QString field = QLatin1String(activity_fields()[column]);
    QCOMPARE(sql_value(file(), "SELECT " + field + " FROM Activity"), stored);
    ws_->SG1.set_cell(1, column, "x");
    load_activity(*db_, *ws_, 1);
    QCOMPARE(ws_->SG1.cell(1, column), loaded);
    QCOMPARE(compare_activity_field(*db_, *ws_, 1, column), true);
}

// With 17 visible columns, out_slow_2 (column 17) is hidden. It is saved as 0 whatever SG1 holds.
void TestStore::activity_hidden_second_output() {
    create_tables();
    ws_->SG1.set_row_count(2);
    ws_->SG1.set_row(1, sample_activity(1));
    ws_->SG1.set_cell(1, COL_out_slow_2, "7");
    ws_->SG1.set_visible_columns(17);
    QVERIFY(save_activity(*db_, *ws_, 1));
    QCOMPARE(sql_value(file(), "SELECT out_slow_2 FROM Activity"), QStringLiteral("0"));
    // Even text that could not be saved is no matter while the column is hidden.
    ws_->SG1.set_cell(1, COL_out_slow_2, "x);");
    QVERIFY(save_activity(*db_, *ws_, 1));
}

// Save replaces by id, and delete_activities_from removes the given number and every higher one.
// Load changes SG1 only for a number the file holds.
void TestStore::activity_save_load_delete() {
    create_tables();
    ws_->SG1.set_row_count(8);
    for (int n = 1; n <= 7; ++n) ws_->SG1.set_row(n, sample_activity(n));
    QVERIFY(save_activity(*db_, *ws_, 5));
    ws_->SG1.set_cell(5, COL_Name, "SECOND");
    QVERIFY(save_activity(*db_, *ws_, 5));
    QCOMPARE(sql_rows(file(), "SELECT id, Name FROM Activity"), QStringList{"5|SECOND"});

    for (int n = 1; n <= 7; ++n) QVERIFY(save_activity(*db_, *ws_, n));
    // With 1 to 7 saved, deleting from 4 leaves 1, 2 and 3. A repeated delete that finds nothing
    // still returns true.
    QVERIFY(delete_activities_from(*db_, *ws_, 4));
    QCOMPARE(sql_rows(file(), "SELECT id FROM Activity ORDER BY id"), (QStringList{"1", "2", "3"}));
    QVERIFY(delete_activities_from(*db_, *ws_, 4));
    QCOMPARE(sql_rows(file(), "SELECT id FROM Activity ORDER BY id"), (QStringList{"1", "2", "3"}));

    // Loading a number the file lacks changes nothing; one it holds fills the row and the name.
    ws_->SG1.set_row(6, sample_activity(6, "KEEP"));
    // activity_names is 0-based: index 5 belongs to activity 6 and index 1 to activity 2.
    ws_->activity_names[5] = "KEEP6";
    load_activity(*db_, *ws_, 6);
    QCOMPARE(ws_->SG1.cell(6, COL_Name), QStringLiteral("KEEP6"));
    QCOMPARE(ws_->activity_names[5], QStringLiteral("KEEP6"));
    // Blank every cell of row 2 first, so equality with the sample after load can only come from
    // the file.
    ws_->SG1.set_row(2, QStringList(18, QString()));
    load_activity(*db_, *ws_, 2);
    QCOMPARE(ws_->SG1.row(2), sample_activity(2));
    QCOMPARE(ws_->activity_names[1], QStringLiteral("ATT2"));
    QVERIFY(log_lines().isEmpty());
}

// Each row writes `stored` straight into the file with UPDATE, puts `grid` in SG1 and expects
// compare_activity_field's answer. Numbers compare by value. Names and out_slow_2 compare as exact
// text, and Activity compares through its display choice.
void TestStore::compare_activity_field_cases_data() {
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QString>("stored"); // SQL literal
    QTest::addColumn<bool>("equal");
    QTest::newRow("5 = 5.0") << int(COL_Preset) << "5" << "'5.0'" << true;
    QTest::newRow("12.50 = 12.5") << int(COL_Fly) << "12.50" << "12.5" << true;
    QTest::newRow("5 != 5.1") << int(COL_Tolerance) << "5" << "5.1" << false;
    // An empty or non-numeric text in a numeric field never compares equal, not even to the same
    // text in the file. NULL never equals 0.
    QTest::newRow("empty number never equal") << int(COL_Preset) << "" << "''" << false;
    QTest::newRow("text number never equal") << int(COL_input) << "abc" << "'abc'" << false;
    QTest::newRow("NULL against 0") << int(COL_Spill_On) << "0" << "NULL" << false;
    QTest::newRow("empty names equal") << int(COL_Name) << "" << "''" << true;
    QTest::newRow("names exact") << int(COL_Name) << "Farina " << "'Farina'" << false;
    QTest::newRow("second output exact") << int(COL_out_slow_2) << "00" << "'0'" << false;
    QTest::newRow("type by display") << int(COL_Activity) << "TIMER" << "'TIMER'" << true;
    QTest::newRow("unknown stored type is no choice") << int(COL_Activity) << "DOS.AUTO" << "'FOO'" << false;
    QTest::newRow("unknown stored type kept") << int(COL_Activity) << "FOO" << "'FOO'" << true;
}

// Row 1 is saved and then altered in the file only. Row 2 is never saved, so each of its fields
// must compare unequal.
void TestStore::compare_activity_field_cases() {
    QFETCH(int, field);
    QFETCH(QString, grid);
    QFETCH(QString, stored);
    QFETCH(bool, equal);
    create_tables();
    ws_->SG1.set_row_count(3);
    ws_->SG1.set_row(1, sample_activity(1));
    QVERIFY(save_activity(*db_, *ws_, 1));
    const QString column = QLatin1String(activity_fields()[field]);
    QVERIFY(sql_exec(file(), QStringLiteral("UPDATE Activity SET %1 = %2;").arg(column, stored)));
    ws_->SG1.set_cell(1, field, grid);
    QCOMPARE(compare_activity_field(*db_, *ws_, 1, field), equal);
    // An activity the file does not hold differs in every field.
    ws_->SG1.set_row(2, sample_activity(1));
    QCOMPARE(compare_activity_field(*db_, *ws_, 2, field), false);
}

// With captions "A" and "PANE", recipe index 1 is recipe number 2. Its statement writes id, name,
// step count and all twenty activity/setpoint pairs, unused values as 0.
void TestStore::recipe_statement_example() {
    ws_->List_Formula.set_captions({"A", "PANE"});
    RecipeTables& r = ws_->recipes;
    r.recipe_names[1] = "PANE";
    r.recipe_step_count[1] = 2;
    r.recipe_step_activity[1][0] = 3;
    r.recipe_step_setpoint[1][0] = 12.5;
    r.recipe_step_activity[1][1] = 7;
    r.recipe_step_setpoint[1][1] = 100;
    QStringList expected{"REPLACE INTO Recipes VALUES (2,", "'PANE',", "2,", "3,", "12.5,", "7,", "100,"};
    // The twenty pairs hold 40 values, 4 of them set. These 35 lines plus the closing "0);" carry
    // the other 36.
    for (int line = 8; line <= 42; ++line) expected << "0,";
    expected << "0);";
    QCOMPARE(recipe_statement(*ws_, 2).value_or(QString()), expected.join("\r\n"));

    create_tables();
    QVERIFY(save_recipe(*db_, *ws_, 2));
    QVERIFY(sql_value(file(), "SELECT * FROM Recipes").startsWith("2|PANE|2|3|12.5|7|100|0|0|"));
    // Setpoint columns are TEXT, so the integer literal 100 is kept as the text "100".
    QCOMPARE(sql_value(file(), "SELECT typeof(Setpoint_2) || Setpoint_2 FROM Recipes"), QStringLiteral("text100"));
}

// Saves three recipes and reloads them into a separate Workspace. It then compares the originals
// against the file.
void TestStore::recipe_round_trip() {
    create_tables();
    fill_sample(*ws_, 3, 3, 20);
    RecipeTables& r = ws_->recipes;
    r.recipe_step_setpoint[0][0] = 0.1;
    r.recipe_step_setpoint[0][1] = 1234.5678;
    r.recipe_step_setpoint[0][2] = -3.75;
    r.recipe_step_count[1] = 0; // all twenty steps are still written
    // The setpoints must appear as 0.1 and 1234.5678 exactly, each on its own line.
    QVERIFY(recipe_statement(*ws_, 1)->contains("\r\n0.1,\r\n"));
    QVERIFY(recipe_statement(*ws_, 1)->contains("\r\n1234.5678,\r\n"));
    for (int i = 1; i <= 3; ++i) QVERIFY(save_recipe(*db_, *ws_, i));
    QCOMPARE(count_recipes(*db_, *ws_), 3);

    Workspace loaded;
    loaded.filename = file();
    loaded.List_Formula.set_captions({"", "", ""});
    // Recipe 2 loads with a count of 0, so its steps keep these 9s through the load.
    loaded.recipes.recipe_step_activity[1].fill(9);
    for (int i = 1; i <= 3; ++i) load_recipe(*db_, loaded, i);
    QCOMPARE(loaded.List_Formula.caption(2), QStringLiteral("R3"));
    QCOMPARE(loaded.recipes.recipe_names[0], QStringLiteral("R1"));
    QCOMPARE(loaded.recipes.recipe_step_setpoint[0][0], 0.1);
    QCOMPARE(loaded.recipes.recipe_step_setpoint[0][1], 1234.5678);
    QCOMPARE(loaded.recipes.recipe_step_activity[0], r.recipe_step_activity[0]);
    QCOMPARE(loaded.recipes.recipe_step_setpoint[2], r.recipe_step_setpoint[2]);
    // Zero steps: the count loads, the steps of the working copy stay as they were.
    QCOMPARE(int(loaded.recipes.recipe_step_count[1]), 0);
    QCOMPARE(int(loaded.recipes.recipe_step_activity[1][0]), 9);

    // Comparing recipes that match the file leaves the modified flag false and every name and
    // setpoint mark at 0.
    for (int i = 1; i <= 3; ++i) compare_recipe(*db_, *ws_, i);
    QVERIFY(!ws_->recipes_modified);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(int(ws_->recipe_marks[i].name), 0);
        QCOMPARE(ws_->recipe_marks[i].setpoint, (std::array<uint8_t, kMaxSteps>{}));
    }
    QVERIFY(log_lines().isEmpty());
}

void TestStore::setpoint_texts() {
    // Every setpoint is written in the general number format, whatever its digits.
    QList<double> values{0.1, 1234.5678, -3.75, 1.0 / 3, -2.0 / 3, 1e-7, 0.00001, 123456789.123456789,
                         1e20, 9007199254740993.0, -0.0, 0.1 + 0.2, 1e15, 999999999999999.9, 5e-324};
    // A fixed seed gives the same 4000 extra values on every run. bounded(-8, 17) draws exponents
    // -8 to 16, and the second value has two decimals between 0 and 1000.
    QRandomGenerator random(4850);
    for (int i = 0; i < 2000; ++i) {
        const double magnitude = std::pow(10.0, random.bounded(-8, 17));
        values << (random.generateDouble() - 0.5) * magnitude;
        values << std::round(random.generateDouble() * 100000) / 100; // two decimals
    }
    ws_->List_Formula.set_captions({"A"});
    for (double v : values) {
        ws_->recipes.recipe_step_setpoint[0][0] = v;
        const QStringList lines = recipe_statement(*ws_, 1).value_or(QString()).split("\r\n");
        QCOMPARE(lines.value(4), format_general(v) + u',');
    }
}

// Each row tampers with the saved recipe through one UPDATE clause. It expects either the number
// of steps loaded or, for -1, a refused row with the reason after "not loaded - ".
void TestStore::recipe_malformed_rows_data() {
    QTest::addColumn<QString>("update");
    QTest::addColumn<int>("steps_loaded"); // -1: the row is not loaded
    QTest::addColumn<QString>("logged");
    QTest::newRow("count 3 of 5") << "Passi = 3" << 3 << "";
    QTest::newRow("count text") << "Passi = 'many'" << -1 << "Passi = 'many'";
    QTest::newRow("count negative") << "Passi = -5" << -1 << "Passi = '-5'";
    QTest::newRow("count beyond 20") << "Passi = 999999" << -1 << "Passi = '999999'";
    QTest::newRow("count NULL") << "Passi = NULL" << -1 << "Passi is empty";
    QTest::newRow("count blob") << "Passi = x'0102'" << -1 << "Passi holds binary data";
    QTest::newRow("count fraction") << "Passi = 2.5" << -1 << "Passi = '2.5'";
    QTest::newRow("setpoint infinite") << "Setpoint_1 = 1e309" << -1 << "Setpoint_1 = 'Inf'";
    QTest::newRow("setpoint text") << "Setpoint_2 = 'abc'" << -1 << "Setpoint_2 = 'abc'";
    // The last rows show activities 0 to 50 are accepted. 300 and -1 are refused rather than
    // wrapped into the uint8_t steps.
    QTest::newRow("activity 300 never wraps") << "Activity_3 = 300" << -1 << "Activity_3 = '300'";
    QTest::newRow("activity -1 never wraps") << "Activity_3 = -1" << -1 << "Activity_3 = '-1'";
    QTest::newRow("activity 51") << "Activity_1 = 51" << -1 << "Activity_1 = '51'";
    QTest::newRow("activity malformed") << "Activity_3 = '1,5'" << -1 << "Activity_3 = '1,5'";
    QTest::newRow("activity empty") << "Activity_2 = NULL" << -1 << "Activity_2 is empty";
    QTest::newRow("activity 50 and 0") << "Activity_1 = 50, Activity_2 = 0" << 5 << "";
    // Only the first Passi steps are checked, so a bad Activity_3 with a count of 2 still loads.
    QTest::newRow("step beyond the count ignored") << "Passi = 2, Activity_3 = 'x'" << 2 << "";
}

// The target starts with a step count of 9 and activities of 42. A refused row must visibly reset
// them rather than leave them.
void TestStore::recipe_malformed_rows() {
    QFETCH(QString, update);
    QFETCH(int, steps_loaded);
    QFETCH(QString, logged);
    create_tables();
    fill_sample(*ws_, 3, 1, 5);
    QVERIFY(save_recipe(*db_, *ws_, 1));
    QVERIFY(sql_exec(file(), "UPDATE Recipes SET " + update + ";"));
    const QStringList row = sql_rows(file(), "SELECT * FROM Recipes");
    Workspace loaded;
    loaded.filename = file();
    loaded.List_Formula.set_captions({""});
    loaded.recipes.recipe_step_count[0] = 9;
    loaded.recipes.recipe_step_activity[0].fill(42);
    // load_recipe returns true only when the whole row was taken; the name is read either way.
    const bool whole = load_recipe(*db_, loaded, 1);
    QCOMPARE(loaded.recipes.recipe_names[0], QStringLiteral("R1"));
    QCOMPARE(whole, steps_loaded >= 0);
    QCOMPARE(loaded.recipes.recipe_not_loaded[0], steps_loaded < 0);
    if (steps_loaded < 0) {
        // Nothing of the row is taken: no step, no half-read values.
        QCOMPARE(int(loaded.recipes.recipe_step_count[0]), 0);
        QCOMPARE(loaded.recipes.recipe_step_activity[0], (std::array<uint8_t, kMaxSteps>{}));
        // A refused recipe's caption becomes the T_RicettaNonCaricata text filled with its name.
        QCOMPARE(loaded.List_Formula.caption(0), text(T_RicettaNonCaricata).arg("R1"));
        QCOMPARE(log_lines(), QStringList{"Database: Recipe 1 not loaded - " + logged});
    } else {
        QCOMPARE(int(loaded.recipes.recipe_step_count[0]), steps_loaded);
        // Each loaded step's activity must equal the number the file holds for that step.
        for (int k = 0; k < steps_loaded; ++k)
            QCOMPARE(int(loaded.recipes.recipe_step_activity[0][k]),
                     sql_value(file(), QStringLiteral("SELECT Activity_%1 FROM Recipes").arg(k + 1)).toInt());
        QCOMPARE(loaded.List_Formula.caption(0), QStringLiteral("R1"));
        QVERIFY(log_lines().isEmpty());
    }
    // Comparing a recipe that is not loaded marks nothing.
    compare_recipe(*db_, loaded, 1);
    // Neither loading nor comparing may write to the file, so the row text must match the one
    // taken before the load.
    QCOMPARE(int(loaded.recipe_marks[0].setpoint[0]), 0);
    QCOMPARE(sql_rows(file(), "SELECT * FROM Recipes"), row);
}

// compare_recipe writes mark_value into the mark of a differing field. A name mark that is already
// nonzero keeps its value.
void TestStore::compare_recipe_marks() {
    create_tables();
    fill_sample(*ws_, 3, 2, 4);
    QVERIFY(save_recipe(*db_, *ws_, 1));
    ws_->mark_value = 1;
    ws_->recipe_marks[0].name = 2;
    ws_->recipes.recipe_names[0] = "CHANGED";
    ws_->recipes.recipe_step_setpoint[0][3] = 99;
    compare_recipe(*db_, *ws_, 1);
    QCOMPARE(int(ws_->recipe_marks[0].name), 2); // a mark already set is kept
    QCOMPARE(int(ws_->recipe_marks[0].setpoint[3]), 1);
    QCOMPARE(int(ws_->recipe_marks[0].activity[3]), 0);
    QVERIFY(ws_->recipes_modified);

    // Restoring the name makes it equal again, and an equal field's mark goes back to 0.
    ws_->recipes.recipe_names[0] = "R1";
    compare_recipe(*db_, *ws_, 1);
    QCOMPARE(int(ws_->recipe_marks[0].name), 0);

    // A recipe the file does not hold: the flag, but no mark changes.
    ws_->recipes_modified = false;
    ws_->recipe_marks[1].activity[0] = 0;
    compare_recipe(*db_, *ws_, 2);
    QVERIFY(ws_->recipes_modified);
    QCOMPARE(int(ws_->recipe_marks[1].activity[0]), 0);
}

// With no Recipes table the count is 0. The database's own error text is appended to the log line.
void TestStore::count_recipes_without_table() {
    QVERIFY(sql_exec(file(), "CREATE TABLE Other (id INTEGER);"));
    QCOMPARE(count_recipes(*db_, *ws_), 0);
    QCOMPARE(log_lines(), QStringList{"Database: Count Error - no such table: Recipes"});
}

// Parameters are written as one line of quoted texts, and id is always 1.
void TestStore::parameters_statement_example() {
    identify(*ws_, QString(), 0); // no instrument: the input lists are empty
    ws_->parameters.set_text(1, "0.0");
    ws_->parameters.set_text(2, "10.0");
    ws_->parameters.set_text(40, "3");
    const QString s = parameters_statement(*ws_);
    QVERIFY(s.startsWith("REPLACE INTO Parameters VALUES (1,'0.0','10.0',"));
    QVERIFY(s.endsWith(",'3');"));
    QVERIFY(!s.contains(u'\n'));
    // Nothing selected: the first stored text; no input lists: '0'.
    QVERIFY(s.contains(",'Normale','Fattore',"));
    QVERIFY(s.contains(",'0','0','0','0','0','0',"));

    // Column types decide the stored form. '06' into the INTEGER Out_Liv_Min becomes 6, while
    // '0.0' into the TEXT Cont_Zero stays "0.0".
    create_tables();
    ws_->parameters.set_text(11, "06");
    QVERIFY(save_parameters(*db_, *ws_));
    QCOMPARE(sql_value(file(), "SELECT Out_Liv_Min, Cont_Zero, Funzione_In1, In_Consenso FROM Parameters"),
             QStringLiteral("6|0.0|0|3"));
}

// Combo positions are saved as texts or numbers; the query shows Conferma, On, Off and 6. A
// separate Workspace identified as "07" then loads them, and every parameter must match and
// compare unmarked.
void TestStore::parameters_round_trip() {
    create_tables();
    fill_sample(*ws_, 1, 0, 0);
    ws_->parameters.set_item_index(22, 6);
    ws_->parameters.set_item_index(18, 1);
    ws_->parameters.set_item_index(26, 0);
    QVERIFY(save_parameters(*db_, *ws_));
    QCOMPARE(sql_value(file(), "SELECT Modo_Dos, Tara_inizio_Dos, Consenso_Dos, Funzione_In3 FROM Parameters"),
             QStringLiteral("Conferma|On|Off|6"));

    Workspace loaded;
    identify(loaded, "07", 20);
    loaded.filename = file();
    load_parameters(*db_, loaded);
    for (int p = 1; p <= kParameterCount; ++p) {
        QCOMPARE(loaded.parameters.item_index(p), ws_->parameters.item_index(p));
        // Parameter 17 is left out of the text check: Timer_Stop is reformatted on load, as
        // timer_stop_load shows.
        if (p != 17) QCOMPARE(loaded.parameters.text(p), ws_->parameters.text(p));
        compare_parameter(*db_, loaded, p);
        QCOMPARE(loaded.parameters.control(p).mark, 0);
    }
    QVERIFY(!loaded.parameters_modified);
    QVERIFY(log_lines().isEmpty());
}

// Each row gives a stored Timer_Stop and the text shown after load. A whole number gains ".0" and
// a decimal stays as it is. Empty or NULL shows only ".0".
void TestStore::timer_stop_load_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("whole") << "'5'" << "5.0";
    QTest::newRow("decimal") << "'2.5'" << "2.5";
    QTest::newRow("empty") << "''" << ".0";
    QTest::newRow("NULL") << "NULL" << ".0";
}

void TestStore::timer_stop_load() {
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    create_tables();
    QVERIFY(save_parameters(*db_, *ws_));
    QVERIFY(sql_exec(file(), "UPDATE Parameters SET Timer_Stop = " + stored + ";"));
    load_parameters(*db_, *ws_);
    QCOMPARE(ws_->parameters.text(17), shown);
}

void TestStore::compare_parameter_colours_data() {
    QTest::addColumn<int>("p");
    QTest::addColumn<QString>("control"); // text, or "#n" for a selected position
    QTest::addColumn<QString>("stored");  // SQL literal
    QTest::addColumn<int>("mark_value");
    QTest::addColumn<int>("mark"); // -1: left as it was
    // A differing value takes mark_value: 2 as if edited, 1 at start. An equal value takes 0. An
    // empty or non-numeric editor in a number field keeps the old mark.
    QTest::newRow("1.50 = 1.5") << 1 << "1.50" << "'1.5'" << 2 << 0;
    QTest::newRow("level differs, edited") << 10 << "12" << "'11'" << 2 << 2;
    QTest::newRow("level differs, at start") << 10 << "12" << "'11'" << 1 << 1;
    QTest::newRow("empty editor: unchanged") << 1 << "" << "'0'" << 2 << -1;
    QTest::newRow("text in number: unchanged") << 11 << "x" << "'0'" << 2 << -1;
    QTest::newRow("timer 5.0 = 5") << 17 << "5.0" << "'5'" << 2 << 0;
    QTest::newRow("header exact") << 27 << "ABC " << "'ABC'" << 2 << 2;
    QTest::newRow("header equal") << 27 << "ABC" << "'ABC'" << 2 << 0;
    QTest::newRow("input 0 = 0") << 20 << "#0" << "0" << 2 << 0;
    QTest::newRow("input 2 != 3") << 20 << "#2" << "3" << 2 << 2;
    QTest::newRow("switch On") << 19 << "#1" << "'On'" << 2 << 0;
    QTest::newRow("unknown stored mode") << 8 << "#0" << "'Other'" << 2 << 2;
}

// Saves a default row and overwrites one column in the file. It sets the control by text, or by
// position for "#n", and pre-marks it with 7. It then checks the mark and the modified flag, which
// turns true exactly when the expected mark is above 0.
void TestStore::compare_parameter_colours() {
    QFETCH(int, p);
    QFETCH(QString, control);
    QFETCH(QString, stored);
    QFETCH(int, mark_value);
    QFETCH(int, mark);
    create_tables();
    QVERIFY(save_parameters(*db_, *ws_));
    const QString column = QLatin1String(parameter_def(p).field);
    QVERIFY(sql_exec(file(), QStringLiteral("UPDATE Parameters SET %1 = %2;").arg(column, stored)));
    if (control.startsWith(u'#'))
        ws_->parameters.set_item_index(p, control.mid(1).toInt());
    else
        ws_->parameters.set_text(p, control);
    constexpr int kBefore = 7; // a value no comparison writes
    ws_->parameters.set_mark(p, kBefore);
    ws_->mark_value = uint8_t(mark_value);
    compare_parameter(*db_, *ws_, p);
    QCOMPARE(ws_->parameters.control(p).mark, mark < 0 ? kBefore : mark);
    QCOMPARE(ws_->parameters_modified, mark > 0);
}

// With tables but no Parameters row, load resets every control. Combos go to position 0, or -1
// when their list is empty. Number fields go to "0" and text fields to empty.
void TestStore::parameters_without_row() {
    create_tables();
    fill_sample(*ws_, 1, 0, 0);
    load_parameters(*db_, *ws_);
    for (int p = 1; p <= kParameterCount; ++p) {
        const ParameterDef& def = parameter_def(p);
        if (def.control_kind == ControlKind::Combo)
            QCOMPARE(ws_->parameters.item_index(p), ws_->parameters.control(p).items.isEmpty() ? -1 : 0);
        else
            QCOMPARE(ws_->parameters.text(p), def.kind == ValueKind::Text ? QString() : QStringLiteral("0"));
        ws_->mark_value = 1;
        // With no row to compare against, every parameter takes mark_value, and the modified flag
        // ends up set.
        compare_parameter(*db_, *ws_, p);
        QCOMPARE(ws_->parameters.control(p).mark, 1);
    }
    QVERIFY(ws_->parameters_modified);
}

// Forty rows: eight quote-laden texts in each of five text places.
void TestStore::quotes_in_texts_data() {
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("text");
    const QStringList payloads{"D'ANGELO", "'", "''", "x'); DROP TABLE Recipes; --",
                               "a', 'b", "'; DELETE FROM Activity; SELECT '", "\"quoted\"", "è€ ;--"};
    for (const char* where : {"activity", "recipe", "header", "code name", "code"})
        for (const QString& text : payloads)
            QTest::newRow(qPrintable(QString::fromLatin1(where) + u' ' + text)) << QString::fromLatin1(where) << text;
}

// Saves three activities, three recipes and the parameters, then changes one text in one place.
// That text must come back exactly. The other rows must stay as saved, and no table may be added
// or dropped.
void TestStore::quotes_in_texts() {
    QFETCH(QString, where);
    QFETCH(QString, text);
    create_tables();
    fill_sample(*ws_, 3, 3, 2);
    for (int n = 1; n <= 3; ++n) QVERIFY(save_activity(*db_, *ws_, n) && save_recipe(*db_, *ws_, n));
    QVERIFY(save_parameters(*db_, *ws_));
    const QStringList activities = sql_rows(file(), "SELECT * FROM Activity ORDER BY id");
    const QStringList recipes = sql_rows(file(), "SELECT * FROM Recipes ORDER BY id");

    QString query;
    if (where == "activity") {
        ws_->SG1.set_cell(2, COL_Name, text);
        QVERIFY(save_activity(*db_, *ws_, 2));
        query = "SELECT Name FROM Activity WHERE id = 2";
    } else if (where == "recipe") {
        ws_->recipes.recipe_names[1] = text;
        QVERIFY(save_recipe(*db_, *ws_, 2));
        query = "SELECT Nome FROM Recipes WHERE id = 2";
    } else {
        // Parameters 27, 30 and 35 stand for the header, code name and code places named in the
        // data rows.
        const int p = where == "header" ? 27 : where == "code name" ? 30 : 35;
        ws_->parameters.set_text(p, text);
        QVERIFY(save_parameters(*db_, *ws_));
        query = QStringLiteral("SELECT %1 FROM Parameters").arg(QLatin1String(parameter_def(p).field));
    }
    QCOMPARE(sql_value(file(), query), text);
    // Nothing else changed: the other rows and tables are as saved.
    const QStringList activities_after = sql_rows(file(), "SELECT * FROM Activity ORDER BY id");
    const QStringList recipes_after = sql_rows(file(), "SELECT * FROM Recipes ORDER BY id");
    QCOMPARE(activities_after.size(), 3);
    QCOMPARE(recipes_after.size(), 3);
    for (int i : {0, 2}) {
        QCOMPARE(activities_after[i], activities[i]);
        QCOMPARE(recipes_after[i], recipes[i]);
    }
    QCOMPARE(sql_value(file(), "SELECT count(*) FROM Parameters"), QStringLiteral("1"));
    // History and HistorySave are left out of the count, so any table a text created or dropped
    // would change the 3.
    QCOMPARE(sql_value(file(), "SELECT count(*) FROM sqlite_master WHERE name NOT IN ('History', 'HistorySave')"), QStringLiteral("3"));

    // And it reads back unchanged.
    if (where == "activity") {
        load_activity(*db_, *ws_, 2);
        QCOMPARE(ws_->SG1.cell(2, COL_Name), text);
        QVERIFY(compare_activity_field(*db_, *ws_, 2, COL_Name));
    } else if (where == "recipe") {
        // Preset the name mark to 2. compare_recipe sets it back to 0 only when the stored name
        // equals the working one.
        ws_->recipe_marks[1].name = 2;
        compare_recipe(*db_, *ws_, 2);
        QCOMPARE(int(ws_->recipe_marks[1].name), 0);
    }
    QVERIFY(log_lines().isEmpty());
}

// Columns 0, 3 to 9, 12 to 15 and 17 are the ones activity_statement writes bare as numbers. Each
// gets every text, giving 13 × 15 rows.
void TestStore::numbers_that_are_not_plain_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    const QStringList payloads{"", "1); DELETE FROM Recipes; --", "1, 2", "abc", "1e5", "0x10", " 1",
                               "1.", ".5", "1.2.3", "--1", "1;", "(1)", "NULL", "12,5"};
    for (int column : {0, 3, 4, 5, 6, 7, 8, 9, 12, 13, 14, 15, 17})
        for (const QString& text : payloads)
            QTest::newRow(qPrintable(QStringLiteral("%1 [%2]").arg(QLatin1String(activity_fields()[column]), text)))
                << column << text;
}

// Each text makes activity_statement return no statement, so save fails with one log line and
// nothing in the file changes. The Name change in the same row is not written either.
void TestStore::numbers_that_are_not_plain() {
    QFETCH(int, column);
    QFETCH(QString, text);
    create_tables();
    fill_sample(*ws_, 3, 2, 2);
    for (int n = 1; n <= 3; ++n) QVERIFY(save_activity(*db_, *ws_, n));
    for (int i = 1; i <= 2; ++i) QVERIFY(save_recipe(*db_, *ws_, i));
    const QStringList activities = sql_rows(file(), "SELECT * FROM Activity ORDER BY id");
    const QStringList recipes = sql_rows(file(), "SELECT * FROM Recipes ORDER BY id");
    // Clear the log so the single expected line is the only one present.
    clear_log();

    ws_->SG1.set_cell(2, COL_Name, "CHANGED");
    ws_->SG1.set_cell(2, column, text);
    QVERIFY(!activity_statement(*ws_, 2));
    QVERIFY(!save_activity(*db_, *ws_, 2));
    QCOMPARE(log_lines(), QStringList{"Database: Error inserting Activity"});
    QCOMPARE(sql_rows(file(), "SELECT * FROM Activity ORDER BY id"), activities);
    QCOMPARE(sql_rows(file(), "SELECT * FROM Recipes ORDER BY id"), recipes);
}

// Infinity and NaN setpoints make save_recipe fail, with one log line per attempt. The saved row
// stays as it was.
void TestStore::setpoint_without_decimal_form() {
    create_tables();
    fill_sample(*ws_, 1, 1, 2);
    QVERIFY(save_recipe(*db_, *ws_, 1));
    const QStringList before = sql_rows(file(), "SELECT * FROM Recipes");
    for (double bad : {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        ws_->recipes.recipe_step_setpoint[0][1] = bad;
        QVERIFY(!save_recipe(*db_, *ws_, 1));
        QCOMPARE(sql_rows(file(), "SELECT * FROM Recipes"), before);
    }
    QCOMPARE(log_lines(), (QStringList{"Database: Error Modify Recipes", "Database: Error Modify Recipes"}));
}

// The rows are plain text, 8192 random bytes, half of a real data-set file, and only its first 100
// bytes.
void TestStore::file_that_is_not_a_database_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("text") << "text";
    QTest::newRow("random bytes") << "random";
    QTest::newRow("truncated data set") << "truncated";
    QTest::newRow("header only") << "header";
}

void TestStore::file_that_is_not_a_database() {
    QFETCH(QString, kind);
    QByteArray bytes;
    if (kind == "text") {
        bytes = QByteArray("this is not a data-set file\n").repeated(200);
    } else if (kind == "random") {
        bytes.resize(8192);
        QRandomGenerator generator(7);
        // With the fixed seed 7, 8192 / 4 = 2048 32-bit words fill the whole buffer.
        generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    } else {
        create_tables();
        // 200 saved recipes make the file larger than 16384 bytes, as checked below. Halving it
        // thus leaves a cut-off file rather than a nearly empty one.
        fill_sample(*ws_, 50, 200, 20);
        for (int i = 1; i <= 200; ++i) QVERIFY(save_recipe(*db_, *ws_, i));
        // The reading connection is closed before the file is read and then overwritten.
        db_->close_reading_connection();
        QFile whole(file());
        QVERIFY(whole.open(QIODevice::ReadOnly));
        bytes = whole.readAll();
        QVERIFY(bytes.size() > 16384);
        bytes = kind == "truncated" ? bytes.left(bytes.size() / 2) : bytes.left(100);
    }
    QFile garbage(file());
    QVERIFY(garbage.open(QIODevice::WriteOnly | QIODevice::Truncate));
    garbage.write(bytes);
    garbage.close();
    clear_log();
    front_.messages.clear();
    Workspace fresh;
    identify(fresh, "07", 20);
    fresh.filename = file();
    // Opening gets front_ so the message can be checked. A fresh Workspace shows that nothing was
    // loaded.
    open_data_set_at_first_show(*db_, fresh, &front_);
    // Said once, to the user and in the log; nothing else tried on it, nothing created in it.
    QCOMPARE(log_lines(), QStringList{"Database: Not a data-set file - " + file()});
    QCOMPARE(front_.messages, QStringList{text(T_NonFileDati).arg(QDir::toNativeSeparators(file()))});
    QCOMPARE(fresh.recipe_count(), 0);
    QCOMPARE(fresh.SG1.row_count(), 1);
    QFile check(file());
    QVERIFY(check.open(QIODevice::ReadOnly));
    // Reading the file back shows that opening wrote nothing into it.
    QCOMPARE(check.readAll(), bytes);
}

void TestStore::locked_file() {
    create_tables();
    fill_sample(*ws_, 2, 1, 1);
    QVERIFY(save_activity(*db_, *ws_, 1));
    const QStringList before = sql_rows(file(), "SELECT * FROM Activity");
    // Another program holds the file with an exclusive lock for longer than the busy timeout.
    sqlite3* other = nullptr;
    // A second connection opened directly through the sqlite3 library, apart from db_, takes the
    // lock.
    QCOMPARE(sqlite3_open(file().toUtf8().constData(), &other), SQLITE_OK);
    QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE; UPDATE Activity SET Name = 'OTHER';", nullptr, nullptr, nullptr),
             SQLITE_OK);
    clear_log();
    ws_->SG1.set_cell(1, COL_Name, "MINE");
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!save_activity(*db_, *ws_, 1));
    // The save must have waited out the busy timeout before failing; 100 ms of slack allow for
    // timer granularity.
    QVERIFY(timer.elapsed() >= kBusyTimeoutMs - 100);
    // The load fails too, so the unsaved "MINE" stays in SG1, and each failure logs one line.
    load_activity(*db_, *ws_, 1);
    QCOMPARE(ws_->SG1.cell(1, COL_Name), QStringLiteral("MINE"));
    QCOMPARE(log_lines(), (QStringList{"Database: Error inserting Activity", "Database: Error Reading Activity"}));
    // Rolling back releases the lock and drops the other connection's change before the row is
    // compared.
    sqlite3_exec(other, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    QCOMPARE(sql_rows(file(), "SELECT * FROM Activity"), before);
}

// Makes the file read-only. Save and delete must fail and log, while load still reads the file.
void TestStore::read_only_file() {
    create_tables();
    fill_sample(*ws_, 2, 1, 1);
    QVERIFY(save_activity(*db_, *ws_, 1));
    const QStringList before = sql_rows(file(), "SELECT * FROM Activity");
    QFile::setPermissions(file(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    bool immutable = false;
    QFile probe(file());
    if (probe.open(QIODevice::ReadWrite)) { // the super-user ignores permissions
        probe.close();
        // Where write access remains, the immutable attribute is tried, and the slot is skipped
        // when that fails too.
        immutable = QProcess::execute("chattr", {"+i", file()}) == 0;
        if (!immutable) QSKIP("the file cannot be made read-only here");
    }
    ws_->SG1.set_cell(1, COL_Name, "MINE");
    // Reopens the reading connection after the permission change.
    db_->replace_reading_connection(file());
    const bool saved = save_activity(*db_, *ws_, 1);
    const bool deleted = delete_activities_from(*db_, *ws_, 1);
    load_activity(*db_, *ws_, 1);
    const QString name = ws_->SG1.cell(1, COL_Name);
    // Results are gathered first and the attribute is removed before any check. A failing QVERIFY
    // returns at once and would otherwise leave the file immutable.
    db_->close_reading_connection();
    if (immutable) QProcess::execute("chattr", {"-i", file()});
    QVERIFY(!saved && !deleted);
    QCOMPARE(name, QStringLiteral("ATT1")); // the file can still be read
    QCOMPARE(sql_rows(file(), "SELECT * FROM Activity"), before);
    QCOMPARE(log_lines(), (QStringList{"Database: Error inserting Activity", "Database: Error Deleting Activity"}));
}

// Uses a folder and file name with accented, currency and CJK characters. Creating, saving and
// loading through a second Database must all reach that exact path.
void TestStore::non_ascii_path() {
    QVERIFY(QDir(dir_->path()).mkpath(QStringLiteral("Dati è ü 文件")));
    ws_->filename = path(QStringLiteral("Dati è ü 文件/ricetta ñ €.db"));
    fill_sample(*ws_, 2, 2, 3);
    carica_database(*db_, *ws_); // creates the file; an empty file loads nothing
    QVERIFY(QFileInfo::exists(ws_->filename));
    // The sample is filled again before saving, so the saved values do not depend on what loading
    // the empty file left behind.
    fill_sample(*ws_, 2, 2, 3);
    for (int n = 1; n <= 2; ++n) QVERIFY(save_activity(*db_, *ws_, n) && save_recipe(*db_, *ws_, n));
    QVERIFY(save_parameters(*db_, *ws_));
    Workspace loaded;
    identify(loaded, "07", 20);
    loaded.filename = ws_->filename;
    // A separate Database and Workspace read the file, so nothing held in db_ or ws_ can stand in
    // for the file's contents.
    Database db2;
    carica_database(db2, loaded);
    QCOMPARE(loaded.SG1.row(2), ws_->SG1.row(2));
    QCOMPARE(loaded.recipe_count(), 2);
    QCOMPARE(loaded.lb_name(), QStringLiteral("ricetta ñ €.db"));
    // The folder holds only the one file, so no second file was made under a differently encoded
    // name.
    QCOMPARE(QDir(path(QStringLiteral("Dati è ü 文件"))).entryList(QDir::Files), QStringList{"ricetta ñ €.db"});
    QVERIFY(log_lines().isEmpty());
}

// QTEST_GUILESS_MAIN runs the slots without a GUI application. The moc include supplies the
// Q_OBJECT code for a class defined in this .cpp.
QTEST_GUILESS_MAIN(TestStore)
#include "test_store.moc"
