// The file commands: loading a whole file, New, Open, Save As, "Salva DB", "Leggi DB" and the
// popup commands, with their questions, flags and marks.

#include "activity_store.h"
#include "database.h"
#include "file_commands.h"
#include "parameter_store.h"
#include "recipe_store.h"
#include "schema.h"
#include "store_support.h"
#include "texts.h"

#include <QProcess>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

using namespace mixora;
using namespace mixora::testing;

// Test suite for the file commands, run against the StoreFixture it inherits privately. The
// fixture supplies the working Workspace ws_, the Database db_, a RecordingFront front_, a
// directory dir_ and log helpers. Each slot drives the command functions (carica_database,
// bt_dbsaveClick, NEW1Click, OPEN1Click, SAVEAS1Click, bt_dbreadClick, CaricaDBClick,
// SalvaDBClick). front_ holds the answers and file names to give, and afterwards the questions,
// messages and dialogs it recorded.
class TestFileCommands : public QObject, private StoreFixture {
    Q_OBJECT
private slots:
    // QtTest runs this before every test function; QVERIFY makes the test fail at once when
    // reset_fixture reports failure, so no test body runs on a fixture that could not be set up.
    void init();

    void load_whole_file();
    // Each pair works the QtTest data-driven way: the _data slot adds named rows of columns, then
    // the plain slot runs once per row and reads that row with QFETCH.
    void odd_data_set_files_data();
    void odd_data_set_files();
    void save_with_nothing_changed();
    void save_question_data();
    void save_question();
    void save_answered_no();
    void save_writes_exactly_the_working_copy();
    void save_with_a_failing_row();
    void save_on_a_failing_file_data();
    void save_on_a_failing_file();
    void save_killed_midway_leaves_old_content();

    void new_file_data();
    void new_file();
    void open_old_layout();
    void save_as_new_file();
    void save_as_existing_file();

    void read_activities();
    void read_recipes_and_parameters();
    void popup_commands_on_activities();
    void popup_commands_on_recipes();

private:
    // Builds a name inside the fixture's directory, for files other than the one the workspace
    // points at, such as "other.db" or "copy.db".
    QString path(const QString& name) const { return dir_->filePath(name); }
    // The file the working copy is bound to; New, Open and Save As change it, so a test that calls
    // them reads it again rather than keeping an earlier value.
    QString file() const { return ws_->filename; }
    // Writes a data set of the given size to the current file through "Salva DB".
    void write_data_set(int activities, int recipes, int steps, const QString& tag);
    // Snapshot of every row of the three tables as text, Activity and Recipes in id order, so two
    // snapshots compare equal only when the file's data did not change.
    QStringList content(const QString& f) const {
        return sql_rows(f, "SELECT * FROM Activity ORDER BY id") + sql_rows(f, "SELECT * FROM Recipes ORDER BY id") +
               sql_rows(f, "SELECT * FROM Parameters");
    }
    // Raises or clears the three kind flags together, so the next "Salva DB" writes all three
    // kinds.
    void set_all_flags(bool on) {
        ws_->activities_modified = ws_->recipes_modified = ws_->parameters_modified = on;
    }

};

void TestFileCommands::init() {
    QVERIFY(reset_fixture());
}

// Puts a known data set in the file through the real save path: load, replace the working copy
// with fill_sample data, flag every kind and save. It then checks that the save cleared every
// flag. With tag "R" the recipes are named "R1", "R2" and so on, as load_whole_file expects "R4"
// for the fourth.
void TestFileCommands::write_data_set(int activities, int recipes, int steps, const QString& tag) {
    carica_database(*db_, *ws_);
    fill_sample(*ws_, activities, recipes, steps, tag);
    set_all_flags(true);
    bt_dbsaveClick(*db_, *ws_, front_);
    QVERIFY(!ws_->activities_modified && !ws_->recipes_modified && !ws_->parameters_modified);
    // Clears what the setup recorded, so a test's checks of questions, messages and log lines see
    // only what its own commands produced.
    front_ = RecordingFront();
    clear_log();
}

// Loads the file into a second Workspace and Database that hold stale content (six captions, nine
// grid rows). The checks show that the load replaces that state instead of merging with it, and
// that it matches the working copy that wrote the file.
void TestFileCommands::load_whole_file() {
    write_data_set(3, 4, 2, "R");
    Workspace ws;
    identify(ws, "07", 20);
    ws.filename = file();
    ws.List_Formula.set_captions({"old", "old", "old", "old", "old", "old"});
    ws.SG1.set_row_count(9);
    Database db;
    carica_database(db, ws);
    // The grid has one row more than there are activities: three activities give four rows, and
    // rows 1 to 3 hold the activities.
    QCOMPARE(ws.SG1.row_count(), 4);
    for (int n = 1; n <= 3; ++n) QCOMPARE(ws.SG1.row(n), ws_->SG1.row(n));
    QCOMPARE(ws.activity_names[2], QStringLiteral("ATT3"));
    QCOMPARE(ws.recipe_count(), 4);
    QCOMPARE(ws.List_Formula.caption(3), QStringLiteral("R4"));
    // The recipe list selects its first entry, index 0, while current_recipe counts from 1, so the
    // same recipe shows as 0 in one and 1 in the other.
    QCOMPARE(ws.List_Formula.item_index(), 0);
    QCOMPARE(int(ws.current_recipe), 1);
    // Two steps give three rows in the step grid: one row more than there are steps.
    QCOMPARE(ws.SG2.row_count(), 3);
    // A step stores a 1-based activity number, so 1 is subtracted to index activity_names. The row
    // holds the step number, that activity's name and the setpoint text.
    QCOMPARE(ws.SG2.row(1), (QStringList{"1", ws.activity_names[ws.recipes.recipe_step_activity[0][0] - 1], "2.5"}));
    for (int p = 1; p <= kParameterCount; ++p) QCOMPARE(ws.parameters.text(p), ws_->parameters.text(p));
    // Only the file name is shown, not the directory it sits in.
    QCOMPARE(ws.lb_name(), QStringLiteral("data.db"));
    QVERIFY(!ws.recipes_modified);
    QVERIFY(log_lines().isEmpty());
}

// Each row damages or stretches a saved file with SQL, loads it and checks what is shown and
// logged. It then saves every kind and checks which rows the file still holds. A probe is
// "recipes", "caption N", "parameters P..." or "cells N", as decoded in odd_data_set_files.
void TestFileCommands::odd_data_set_files_data() {
    QTest::addColumn<QString>("setup");     // SQL run on a file of 5 activities and 10 recipes
    QTest::addColumn<QString>("probe");     // what the user sees: see seen()
    QTest::addColumn<QString>("seen");
    QTest::addColumn<QString>("logged");    // the log lines of the load; empty: nothing logged
    QTest::addColumn<QString>("after_sql"); // what the file holds after "Salva DB"
    QTest::addColumn<QStringList>("after");

    // Copies recipe 10 under a new id and name. It keeps Passi and the first three step pairs and
    // fills the other 17 pairs with 0,0. That gives 3 + 6 + 34 = 43 values, the Recipes column
    // count that save_as_new_file checks.
    const QString copy_recipe_10 = "INSERT INTO Recipes SELECT %1, %2, Passi, Activity_1, Setpoint_1, Activity_2, "
                                   "Setpoint_2, Activity_3, Setpoint_3" + QString(",0,0").repeated(17) +
                                   " FROM Recipes WHERE id = 10;";
    // A single recipe with id 500 after ids 1 to 10 makes recipe_count 500, so the count follows
    // the highest id rather than the number of rows. After the save, only ids 10 and 500 have
    // names among ids from 10 up.
    QTest::newRow("recipe ids with a gap")
        << copy_recipe_10.arg("500", "'LAST'") << "recipes" << "500" << ""
        << "SELECT id, Nome FROM Recipes WHERE id >= 10 AND Nome <> ''" << QStringList{"10|R10", "500|LAST"};
    // Ids 1001, 0 and -3 fall outside what is loaded, so the count stays 10. The save leaves these
    // rows in the file as they were; ordered by Nome they come back as FAR, MINUS, ZERO.
    QTest::newRow("ids the program does not load")
        << copy_recipe_10.arg("1001", "'FAR'") + copy_recipe_10.arg("0", "'ZERO'") + copy_recipe_10.arg("-3", "'MINUS'")
        << "recipes" << "10" << "" << "SELECT id, Nome FROM Recipes WHERE id > 10 OR id < 1 ORDER BY Nome"
        << QStringList{"1001|FAR", "-3|MINUS", "0|ZERO"};
    // A Passi value that is not a number keeps the whole of recipe 3 out of the working copy. Its
    // caption shows the "not loaded" text with its name, one log line gives the column and value,
    // and the save leaves row 3 unchanged while recipes 2 and 4 are rewritten.
    QTest::newRow("unreadable recipe")
        << "UPDATE Recipes SET Passi = 'many', Setpoint_1 = '7.25' WHERE id = 3;" << "caption 3"
        << text(T_RicettaNonCaricata).arg("R3") << "Database: Recipe 3 not loaded - Passi = 'many'"
        << "SELECT id, Passi, Setpoint_1 FROM Recipes WHERE id IN (2, 3, 4)"
        << QStringList{"2|3|5", "3|many|7.25", "4|3|10"};
    // Activity number 300 in a file of five activities rejects recipe 4 in the same way. The file
    // keeps the 300 after the save.
    QTest::newRow("step activity out of range")
        << "UPDATE Recipes SET Activity_2 = 300 WHERE id = 4;" << "caption 4" << text(T_RicettaNonCaricata).arg("R4")
        << "Database: Recipe 4 not loaded - Activity_2 = '300'" << "SELECT Activity_2 FROM Recipes WHERE id = 4"
        << QStringList{"300"};
    // CREATE TABLE AS copies the columns but not the primary key, and inserting the table into
    // itself then doubles every row, so each id appears twice. The load logs one line per table
    // listing the doubled ids, and after the save each table again holds one row per id: 5, 10 and
    // 1.
    const QString without_key = "CREATE TABLE t AS SELECT * FROM %1; DROP TABLE %1; ALTER TABLE t RENAME TO %1; "
                                "INSERT INTO %1 SELECT * FROM %1;";
    QTest::newRow("tables without a primary key")
        << without_key.arg("Activity") + without_key.arg("Recipes") + without_key.arg("Parameters") << "recipes"
        << "10"
        << "Database: Activity holds more than one row for id 1, 2, 3, 4, 5; the first is used\n"
           "Database: Recipes holds more than one row for id 1, 2, 3, 4, 5, 6, 7, 8, 9, 10; the first is used\n"
           "Database: Parameters holds more than one row for id 1; the first is used"
        << "SELECT (SELECT count(*) FROM Activity), (SELECT count(*) FROM Recipes), (SELECT count(*) FROM Parameters)"
        << QStringList{"5|10|1"};
    // Parameters 7 and 20 are choice lists. A stored value with no matching entry shows as its
    // text with item index -1 and is written back unchanged.
    QTest::newRow("choice out of range")
        << "UPDATE Parameters SET Modo_Dos = '99', Funzione_In1 = '42';" << "parameters 7 20" << "99/-1 42/-1" << ""
        << "SELECT Modo_Dos, Funzione_In1 FROM Parameters" << QStringList{"99|42"};
    // An activity type and an output state that are not among the known values are shown as stored
    // and written back as they were.
    QTest::newRow("activity type out of range")
        << "UPDATE Activity SET Activity = 'FOO', out_h_state = 'X' WHERE id = 2;" << "cells 2" << "FOO X" << ""
        << "SELECT Activity, out_h_state FROM Activity WHERE id = 2" << QStringList{"FOO|X"};
}

void TestFileCommands::odd_data_set_files() {
    QFETCH(QString, setup);
    QFETCH(QString, probe);
    QFETCH(QString, seen);
    QFETCH(QString, logged);
    QFETCH(QString, after_sql);
    QFETCH(QStringList, after);
    write_data_set(5, 10, 3, "R");
    // The reading connection is closed before sql_exec changes the file from outside.
    db_->close_reading_connection();
    QVERIFY(sql_exec(file(), setup));
    Workspace ws;
    identify(ws, "07", 20);
    ws.filename = file();
    Database db;
    carica_database(db, ws);
    // The probe's first word picks what to read back from the loaded workspace; the remaining
    // words are its numbers.
    const QStringList words = probe.split(u' ');
    QString shown;
    if (words[0] == "recipes") {
        shown = QString::number(ws.recipe_count());
    } else if (words[0] == "caption") {
        // Captions are indexed from 0, so recipe N is caption N - 1.
        shown = ws.List_Formula.caption(words[1].toInt() - 1);
    } else if (words[0] == "parameters") {
        QStringList values;
        for (int i = 1; i < words.size(); ++i) {
            const int p = words[i].toInt();
            // Each parameter is read as "text/index", so both the shown text and the selected list
            // entry are checked; "99/-1" means text 99 with nothing selected.
            values << ws.parameters.text(p) + u'/' + QString::number(ws.parameters.item_index(p));
        }
        shown = values.join(u' ');
    } else if (words[0] == "cells") {
        shown = ws.SG1.cell(words[1].toInt(), COL_Activity) + u' ' + ws.SG1.cell(words[1].toInt(), COL_out_h_state);
    }
    QCOMPARE(shown, seen);
    // A row that expects several log lines keeps them in one string, split at '\n'; an empty
    // string means no line at all.
    QCOMPARE(log_lines(), logged.isEmpty() ? QStringList() : logged.split(u'\n'));
    // Every kind saved: what was loaded and shown goes back, the rest of the file stays.
    ws.activities_modified = ws.recipes_modified = ws.parameters_modified = true;
    bt_dbsaveClick(db, ws, front_);
    // Saving the odd data back raises no message to the user.
    QCOMPARE(front_.messages, QStringList());
    QCOMPARE(sql_rows(file(), after_sql), after);
}

// A cell edited without a mark, with every kind flag clear, counts as no change. "Salva DB" asks
// nothing and leaves both the rows and the file's modification time alone, yet it still disables
// and re-enables the database buttons and processes events once.
void TestFileCommands::save_with_nothing_changed() {
    write_data_set(2, 2, 1, "R");
    const QDateTime modified = QFileInfo(file()).lastModified();
    const QStringList before = content(file());
    // Counts every emission of db_buttons_changed during the save.
    QSignalSpy buttons(ws_.get(), &Workspace::db_buttons_changed);
    ws_->SG1.set_cell(1, COL_Name, "CHANGED WITHOUT A MARK");
    bt_dbsaveClick(*db_, *ws_, front_);
    QVERIFY(front_.questions.isEmpty());
    QCOMPARE(content(file()), before);
    QCOMPARE(QFileInfo(file()).lastModified(), modified);
    QCOMPARE(buttons.size(), 2); // disabled, then enabled again
    QVERIFY(ws_->db_buttons_enabled());
    QCOMPARE(front_.events_processed, 1);
}

// The middle of the question lists the changed kinds in a fixed order (activities, recipes,
// Parameters), each followed by ", ".
void TestFileCommands::save_question_data() {
    QTest::addColumn<bool>("activity_mark");
    QTest::addColumn<bool>("recipes");
    QTest::addColumn<bool>("parameters");
    QTest::addColumn<QString>("middle");
    QTest::newRow("activity edited") << true << false << false << "activities, ";
    QTest::newRow("recipes and parameters") << false << true << true << "recipes, Parameters, ";
    QTest::newRow("all three") << true << true << true << "activities, recipes, Parameters, ";
}

void TestFileCommands::save_question() {
    QFETCH(bool, activity_mark);
    QFETCH(bool, recipes);
    QFETCH(bool, parameters);
    QFETCH(QString, middle);
    write_data_set(2, 2, 1, "R");
    // A mark of 2 on one activity cell is enough for the question to name activities, although
    // activities_modified was cleared by write_data_set.
    if (activity_mark) ws_->set_activity_mark(2, COL_Fly, 2);
    ws_->recipes_modified = recipes;
    ws_->parameters_modified = parameters;
    // The single answer is no, so only the wording of the question is checked.
    front_.answers = {false};
    bt_dbsaveClick(*db_, *ws_, front_);
    // The question is the prefix, CRLF, the list of kinds, CRLF and the closing words.
    QCOMPARE(front_.questions, QStringList{"hai modificato \r\n" + middle + "\r\nsalvare il Database?"});
}

// Answering no must change nothing: the file keeps its rows, and the flags, the cell mark, the
// recipe name mark and the enabled buttons stay as they were.
void TestFileCommands::save_answered_no() {
    write_data_set(3, 3, 2, "R");
    const QStringList before = content(file());
    ws_->SG1.set_cell(2, COL_Preset, "99");
    ws_->set_activity_mark(2, COL_Preset, 2);
    ws_->recipes_modified = true;
    ws_->recipe_marks[0].name = 1;
    front_.answers = {false};
    bt_dbsaveClick(*db_, *ws_, front_);
    QCOMPARE(front_.questions.size(), 1);
    QCOMPARE(content(file()), before);
    // activities_modified is true here although only a cell and its mark were set, while
    // parameters stay unflagged.
    QVERIFY(ws_->activities_modified && ws_->recipes_modified && !ws_->parameters_modified);
    QCOMPARE(int(ws_->activity_mark(2, COL_Preset)), 2);
    QCOMPARE(int(ws_->recipe_marks[0].name), 1);
    QVERIFY(ws_->db_buttons_enabled());
}

// The file first holds 7 activities and 10 recipes, and the working copy then shrinks to 5 and 9.
// The save must leave exactly those rows: activity ids 6 and 7 and recipe 10 go. It must also
// clear every mark, including the ones on empty activity rows, the one on recipe index 999, and a
// parameter mark.
void TestFileCommands::save_writes_exactly_the_working_copy() {
    write_data_set(7, 10, 3, "OLD");
    fill_sample(*ws_, 5, 9, 4, "NEW");
    ws_->SG1.set_cell(5, COL_Name, "LAST");
    // Marks are set on every row up to kMaxActivities, not only on the five that hold activities,
    // so the check below covers rows with no data.
    for (int n = 1; n <= kMaxActivities; ++n) ws_->set_activity_mark(n, COL_Name, 2);
    ws_->recipe_marks[999].setpoint[0] = 1;
    ws_->recipes_modified = ws_->parameters_modified = true;
    ws_->parameters.set_mark(3, 2);
    bt_dbsaveClick(*db_, *ws_, front_);

    QStringList activities;
    for (int n = 1; n <= 5; ++n) activities << ws_->SG1.row(n).join(u'|');
    Workspace loaded;
    identify(loaded, "07", 20);
    loaded.filename = file();
    Database db;
    carica_database(db, loaded);
    // Five activities reload as six grid rows, the extra one being the row above the activities.
    QCOMPARE(loaded.SG1.row_count(), 6);
    for (int n = 1; n <= 5; ++n) QCOMPARE(loaded.SG1.row(n), ws_->SG1.row(n));
    QCOMPARE(sql_rows(file(), "SELECT id FROM Recipes ORDER BY id").size(), 9);
    // The highest activity id is 5, so the rows for ids 6 and 7 were deleted, not just left
    // behind.
    QCOMPARE(sql_value(file(), "SELECT max(id) FROM Activity"), QStringLiteral("5"));
    QCOMPARE(loaded.recipes.recipe_step_setpoint[8], ws_->recipes.recipe_step_setpoint[8]);
    QCOMPARE(loaded.parameters.text(27), ws_->parameters.text(27));
    for (int n = 1; n <= kMaxActivities; ++n)
        for (int f = 1; f <= kActivityFields; ++f) QCOMPARE(int(ws_->activity_mark(n, f)), 0);
    QCOMPARE(int(ws_->recipe_marks[999].setpoint[0]), 0);
    QCOMPARE(ws_->parameters.control(3).mark, 0); // compared again with what was saved
    QVERIFY(!ws_->activities_modified && !ws_->recipes_modified && !ws_->parameters_modified);
    QVERIFY(log_lines().isEmpty());
}

// One activity row whose insert fails must not stop the rest of the save. The other activities and
// every recipe are written, the failing row keeps both its old file content and its marks, and
// activities stay flagged while recipes are cleared.
void TestFileCommands::save_with_a_failing_row() {
    write_data_set(4, 3, 2, "OLD");
    const QStringList old_activities = sql_rows(file(), "SELECT * FROM Activity ORDER BY id");
    fill_sample(*ws_, 4, 3, 2, "NEW");
    for (int n = 1; n <= 4; ++n) ws_->SG1.set_cell(n, COL_Name, QStringLiteral("NEW%1").arg(n));
    // A Preset text on which the insert fails. The Recipes check below shows it ran no statement
    // of its own: all three recipes are still there with their new names.
    ws_->SG1.set_cell(2, COL_Preset, "1); DELETE FROM Recipes; --");
    ws_->set_activity_mark(2, COL_Preset, 2);
    ws_->set_activity_mark(3, COL_Name, 2);
    ws_->recipes_modified = true;
    bt_dbsaveClick(*db_, *ws_, front_);

    QCOMPARE(log_lines(), QStringList{"Database: Error inserting Activity"});
    const QStringList activities = sql_rows(file(), "SELECT * FROM Activity ORDER BY id");
    QCOMPARE(activities.size(), 4);
    QCOMPARE(activities[1], old_activities[1]); // the failing row is as it was
    // Rows 0, 2 and 3 are activities 1, 3 and 4. Matching "|NEW1|" with the separators finds the
    // name field itself, not a longer text that contains it.
    for (int i : {0, 2, 3}) QVERIFY(activities[i].contains(QStringLiteral("|NEW%1|").arg(i + 1)));
    QCOMPARE(sql_rows(file(), "SELECT Nome FROM Recipes ORDER BY id"), (QStringList{"NEW1", "NEW2", "NEW3"}));
    // The row that did not reach the file keeps its marks and its kind stays to be saved.
    QCOMPARE(int(ws_->activity_mark(2, COL_Preset)), 2);
    QCOMPARE(int(ws_->activity_mark(3, COL_Name)), 0);
    QVERIFY(ws_->activities_modified);
    QVERIFY(!ws_->recipes_modified);
}

// Columns: the kind of fault to create, the message id the user must see, and the cause expected
// in the log.
void TestFileCommands::save_on_a_failing_file_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("message");
    QTest::addColumn<QString>("logged");
    QTest::newRow("in use") << "in use" << int(T_SalvataggioFileInUso) << "file in use: database is locked";
    QTest::newRow("read-only") << "read-only" << int(T_SalvataggioSolaLettura)
                               << "read-only file: attempt to write a readonly database";
    QTest::newRow("damaged") << "damaged" << int(T_SalvataggioFileDanneggiato)
                             << "damaged file: database disk image is malformed";
}

// Each fault makes the whole save fail on a large data set (50 activities, 1000 recipes). The user
// gets one message and the log one line. The file's bytes stay identical, and every flag and mark
// stays so the work can be saved later.
void TestFileCommands::save_on_a_failing_file() {
    QFETCH(QString, fault);
    QFETCH(int, message);
    QFETCH(QString, logged);
    write_data_set(50, 1000, 3, "OLD");
    sqlite3* other = nullptr;
    if (fault == "in use") {
        // A second connection that holds BEGIN IMMEDIATE keeps the write lock, so the save's
        // writes find the database locked until the ROLLBACK below.
        QCOMPARE(sqlite3_open(file().toUtf8().constData(), &other), SQLITE_OK);
        QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr), SQLITE_OK);
    } else if (fault == "damaged") {
        // The pages of table Recipes become noise; the file's first pages stay sound.
        const int root = sql_value(file(), "SELECT rootpage FROM sqlite_master WHERE name = 'Recipes'").toInt();
        const int page_size = sql_value(file(), "PRAGMA page_size;").toInt();
        QFile damaged(file());
        QVERIFY(damaged.open(QIODevice::ReadWrite));
        QVERIFY(damaged.seek(qint64(root - 1) * page_size));
        damaged.write(QByteArray(page_size, '\x5a'));
        damaged.close();
    }
    db_->close_reading_connection();
    QFile copy(file());
    QVERIFY(copy.open(QIODevice::ReadOnly));
    // The raw bytes are copied before the save, so the check afterwards compares the file byte for
    // byte and not just its rows.
    const QByteArray before = copy.readAll();
    copy.close();
    bool immutable = false;
    if (fault == "read-only") {
        QFile::setPermissions(file(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        QFile probe(file());
        if (probe.open(QIODevice::ReadWrite)) { // the super-user ignores permissions
            probe.close();
            // When the process can still open the file for writing despite the permissions, chattr
            // +i makes it immutable instead, and the test is skipped where that is not possible.
            immutable = QProcess::execute("chattr", {"+i", file()}) == 0;
            if (!immutable) QSKIP("the file cannot be made read-only here");
        }
    }
    fill_sample(*ws_, 50, 1000, 3, "NEW");
    set_all_flags(true);
    ws_->set_activity_mark(1, COL_Name, 2);
    // Recipe 7 is index 6 in recipe_marks; the check at the end reads its third setpoint mark.
    ws_->set_recipe_marks(7, 1);
    bt_dbsaveClick(*db_, *ws_, front_);
    // The lock is released and the second connection closed only after the save, so the file can
    // be reopened for the checks.
    if (other) {
        sqlite3_exec(other, "ROLLBACK;", nullptr, nullptr, nullptr);
        sqlite3_close(other);
    }
    // The immutable attribute is removed before the checks, so the file can be changed again
    // afterwards.
    if (immutable) QProcess::execute("chattr", {"-i", file()});
    // One message that says what failed, one log line for the cause, not one for every row.
    QCOMPARE(front_.messages, QStringList{text(message)});
    QCOMPARE(log_lines(), QStringList{"Database: Error Saving Database - " + logged});
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), before);
    QVERIFY(ws_->activities_modified && ws_->recipes_modified && ws_->parameters_modified);
    QCOMPARE(int(ws_->activity_mark(1, COL_Name)), 2);
    QCOMPARE(int(ws_->recipe_marks[6].setpoint[2]), 1);
    QVERIFY(ws_->db_buttons_enabled());
}

// A separate process runs the save on a full-size data set. The first run is killed while the save
// is half done, and the file must keep its old content and pass SQLite's integrity check. A second
// run of the same save, with its second argument "0", must finish and replace the content.
void TestFileCommands::save_killed_midway_leaves_old_content() {
    write_data_set(kMaxActivities, kMaxRecipes, kMaxSteps, "OLD");
    const QStringList before = content(file());
    const QString child = QCoreApplication::applicationDirPath() + "/store_save_child";

    QProcess stopped;
    stopped.start(child, {file(), "600"});
    QVERIFY(stopped.waitForStarted());
    // The child writes "stopped" once it has paused inside the save; the test waits up to 30
    // seconds for it.
    QVERIFY(stopped.waitForReadyRead(30000));
    QCOMPARE(stopped.readAllStandardOutput(), QByteArray("stopped\n"));
    // The "-journal" file beside the database is SQLite's rollback journal, so a write transaction
    // is open at the moment of the kill.
    QVERIFY(QFileInfo::exists(file() + "-journal")); // the save is half done
    stopped.kill();
    QVERIFY(stopped.waitForFinished());

    // The next connection finds the leftover journal and rolls the half-done write back, which is
    // why the old rows are all still there.
    QCOMPARE(sql_value(file(), "PRAGMA integrity_check;"), QStringLiteral("ok"));
    QCOMPARE(content(file()), before);

    // The same save left to finish replaces the content.
    QProcess finished;
    finished.start(child, {file(), "0"});
    QVERIFY(finished.waitForFinished(60000));
    QCOMPARE(finished.exitCode(), 0);
    QCOMPARE(finished.readAllStandardOutput(), QByteArray("saved\n"));
    QCOMPARE(sql_value(file(), "PRAGMA integrity_check;"), QStringLiteral("ok"));
    // The finished run wrote NEW-tagged data up to the last recipe, 1000, and the last activity,
    // 50.
    QCOMPARE(sql_value(file(), "SELECT Nome FROM Recipes WHERE id = 1000"), QStringLiteral("NEW1000"));
    QCOMPARE(sql_value(file(), "SELECT Name FROM Activity WHERE id = 50"), QStringLiteral("NEW50"));
}

// Columns: whether the chosen name is the current file, the answers given to the overwrite
// question, and whether the file should be replaced.
void TestFileCommands::new_file_data() {
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("new name") << false << QList<bool>{} << true;
    QTest::newRow("existing, overwrite") << true << QList<bool>{true} << true;
    QTest::newRow("existing, keep") << true << QList<bool>{false} << false;
}

// New picks a file from a dialog, asks before overwriting an existing one, and on success binds
// the workspace to a file holding only a parameters row and empty pages. Keeping the file leaves
// content, grids and flags as they were.
void TestFileCommands::new_file() {
    QFETCH(bool, exists);
    QFETCH(QList<bool>, answers);
    QFETCH(bool, replaced);
    write_data_set(3, 3, 2, "R");
    const QString target = exists ? file() : path("other.db");
    const QStringList before = content(file());
    front_.new_file = target;
    front_.answers = answers;
    bt_dbsaveClick(*db_, *ws_, front_); // nothing to save yet
    NEW1Click(*db_, *ws_, front_);
    // The dialog opens once, in the directory of the current file.
    QCOMPARE(front_.dialogs, QStringList{dir_->path()});
    QCOMPARE(front_.questions, exists ? QStringList{"File esistente, sovrascriverlo?"} : QStringList{});
    if (!replaced) {
        QCOMPARE(content(file()), before);
        QCOMPARE(ws_->SG1.row_count(), 4);
        QVERIFY(!ws_->activities_modified && !ws_->recipes_modified && !ws_->parameters_modified);
        return;
    }
    QCOMPARE(ws_->filename, target);
    QCOMPARE(ws_->lb_name(), QFileInfo(target).fileName());
    // No activity and no recipe; the parameters' defaults the pages show.
    QCOMPARE(content(target).size(), 1);
    QCOMPARE(sql_value(target, "SELECT Cont_Zero FROM Parameters"), QStringLiteral("0"));
    // The new Parameters table has all 41 columns of the current layout.
    QCOMPARE(table_columns(target, "Parameters").size(), 41);
    // The empty activity and step grids still keep one row each, the row above the data.
    QCOMPARE(ws_->SG1.row_count(), 1);
    QCOMPARE(ws_->recipe_count(), 0);
    QCOMPARE(ws_->SG2.row_count(), 1);
    QCOMPARE(ws_->parameters.text(1), QStringLiteral("0"));
    QCOMPARE(ws_->parameters.text(27), QString());
    QCOMPARE(ws_->parameters.item_index(7), 0);
    // The empty pages are what the new file holds: nothing is unsaved and "Salva DB" asks nothing.
    QVERIFY(!has_unsaved_changes(*ws_));
    front_.questions.clear();
    bt_dbsaveClick(*db_, *ws_, front_);
    QCOMPARE(front_.questions, QStringList{});
    // When the new file is another name, the file left behind keeps its old rows.
    if (!exists) QCOMPARE(content(path("data.db")), before);
}

// Open on a file of the older layout: 15 Activity columns and 17 Parameters columns. It must add
// the missing columns with default values and read the old values. It must also replace the
// unsaved working copy and flag as unsaved only the kinds the migration changed.
void TestFileCommands::open_old_layout() {
    // A file of an older program, made with plain statements.
    const QString old = path("old.db");
    QVERIFY(sql_exec(old, "CREATE TABLE Activity (id INTEGER, Name TEXT, Activity TEXT, Preset TEXT, Fly TEXT, "
                          "Tolerance TEXT, Waittime REAL, Timeout REAL, out_high INTEGER, out_slow INTEGER, "
                          "out_h_state TEXT, out_s_state TEXT, input INTEGER, Spill_On TEXT, Spill_Off TEXT, "
                          "PRIMARY KEY (id));"
                          "INSERT INTO Activity VALUES (1,'SALE','DOS.MAN',2.5,0.1,0.1,1.0,10.0,1,2,'N.APERTA','N.CHIUSA',0,0.0,0.0);"
                          "INSERT INTO Activity VALUES (2,'ACQUA','TIMER',0,0,0,5.0,0,3,0,'N.APERTA','N.APERTA',1,0.0,0.0);"));
    QVERIFY(sql_exec(old, create_recipe_statement()));
    QVERIFY(sql_exec(old, "INSERT INTO Recipes (id, Nome, Passi, Activity_1, Setpoint_1) VALUES (1,'PANE',1,2,'7.5');"));
    QVERIFY(sql_exec(old, "CREATE TABLE Parameters (id INTEGER, Cont_Zero TEXT, Sogl_Scar TEXT, T_Prolunga TEXT, "
                          "T_FScar TEXT, T_FCiclo TEXT, T_AttCiclo TEXT, Modo_Dos TEXT, Modo_Corr TEXT, Liv_Min TEXT, "
                          "Liv_Max TEXT, Out_Liv_Min INTEGER, Out_Liv_Max INTEGER, Out_Ciclo INTEGER, "
                          "Out_FCiclo INTEGER, Out_Allarme INTEGER, Modo_Timer TEXT, PRIMARY KEY (id));"
                          "INSERT INTO Parameters VALUES (1,'1.5','2','3','4','5','6','Conferma','Peso','9','10',11,12,13,14,15,'Minuti');"));
    // Recipe 1 of the working copy gets 20 steps and the old file's recipe 1 has one, so Open must
    // clear steps the file does not hold.
    write_data_set(5, 3, 20, "R");
    // Unsaved state before the Open: the check after it shows the mark on activity 4 is gone.
    ws_->recipes_modified = true;
    ws_->set_activity_mark(4, COL_Name, 2);
    front_.open_file = old;
    OPEN1Click(*db_, *ws_, front_);

    QCOMPARE(ws_->filename, old);
    QCOMPARE(ws_->lb_name(), QStringLiteral("old.db"));
    // Activity grows from 15 to 18 columns and Parameters from 17 to 41.
    QCOMPARE(table_columns(old, "Activity").size(), 18);
    QCOMPARE(table_columns(old, "Parameters").size(), 41);
    QCOMPARE(ws_->SG1.row_count(), 3);
    // The three added activity columns show "0.0", "NO" and "0". The old values come through as
    // stored text, for example Waittime 1.0 as "1.0".
    QCOMPARE(ws_->SG1.row(1), (QStringList{"1", "SALE", "DOS.MAN", "2.5", "0.1", "0.1", "1.0", "10.0", "1", "2",
                                            "N.APERTA", "N.CHIUSA", "0", "0.0", "0.0", "0.0", "NO", "0"}));
    QCOMPARE(ws_->SG1.row(2).mid(15), (QStringList{"0.0", "NO", "0"}));
    QCOMPARE(ws_->recipe_count(), 1);
    QCOMPARE(ws_->SG2.row(1), (QStringList{"1", "ACQUA", "7.5"}));
    // Steps of the working copy's recipe 1 beyond the file's step count were cleared by Open.
    QCOMPARE(int(ws_->recipes.recipe_step_activity[0][5]), 0);
    QCOMPARE(ws_->parameters.text(1), QStringLiteral("1.5"));
    // Parameter P is column P after id, so 7 is Modo_Dos ('Conferma') and 16 is Modo_Timer
    // ('Minuti'); both stored texts select list entry 1.
    QCOMPARE(ws_->parameters.item_index(7), 1);
    QCOMPARE(ws_->parameters.item_index(16), 1);
    QCOMPARE(ws_->parameters.text(17), QStringLiteral("0.0"));
    QCOMPARE(ws_->parameters.text(40), QStringLiteral("0"));
    // What the migration added is unsaved; what the pages held before the Open is gone with them.
    QVERIFY(ws_->activities_modified && !ws_->recipes_modified && ws_->parameters_modified);
    QCOMPARE(ws_->activity_mark(4, COL_Name), 0);
    QCOMPARE(int(db_->activity_migration), 1);

    // Saved and opened again, the file holds the current layout with the values shown.
    bt_dbsaveClick(*db_, *ws_, front_);
    // The saved row holds all 18 columns. Timeout, stored as 0 in the old file, is written back as
    // "0.0".
    QCOMPARE(sql_value(old, "SELECT * FROM Activity WHERE id = 2"),
             QStringLiteral("2|ACQUA|TIMER|0|0|0|5.0|0.0|3|0|N.APERTA|N.APERTA|1|0.0|0.0|0.0|NO|0"));
    QCOMPARE(sql_value(old, "SELECT Timer_Stop, Tara_Dos, Fun_In1, In_Consenso FROM Parameters"),
             QStringLiteral("0.0|Off|0|0"));
    Workspace reopened;
    identify(reopened, "07", 20);
    // The new workspace starts bound to data.db, so the Open has to switch it to the old file.
    reopened.filename = path("data.db");
    Database db;
    front_.open_file = old;
    OPEN1Click(db, reopened, front_);
    for (int n = 1; n <= 2; ++n) QCOMPARE(reopened.SG1.row(n), ws_->SG1.row(n));
    QVERIFY(log_lines().filter("Error").isEmpty());
}

// Save As asks for confirmation and binds the workspace to the new name. It creates the current
// layout there (43 Recipes columns) and flags all three kinds, so the next "Salva DB" writes the
// working copy into the new file. The old file's bytes never change.
void TestFileCommands::save_as_new_file() {
    write_data_set(3, 3, 2, "OLD");
    const QStringList before = content(file());
    const QByteArray old_bytes = [&] {
        QFile f(file());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    fill_sample(*ws_, 4, 5, 3, "NEW");
    const QString target = path("copy.db");
    front_.save_file = target;
    SAVEAS1Click(*db_, *ws_, front_);
    QCOMPARE(front_.questions, QStringList{"Sei sicuro di voler salvare il file:\r\n" + target + " ?"});
    QCOMPARE(ws_->filename, target);
    QCOMPARE(ws_->lb_name(), QStringLiteral("copy.db"));
    QCOMPARE(table_columns(target, "Recipes").size(), 43);
    // Four activities from fill_sample give five grid rows.
    QCOMPARE(ws_->SG1.row_count(), 5);
    QVERIFY(ws_->activities_modified && ws_->recipes_modified && ws_->parameters_modified);
    bt_dbsaveClick(*db_, *ws_, front_);
    QCOMPARE(sql_rows(target, "SELECT Nome FROM Recipes ORDER BY id"), (QStringList{"NEW1", "NEW2", "NEW3", "NEW4", "NEW5"}));
    QCOMPARE(sql_rows(target, "SELECT id FROM Activity").size(), 4);
    QCOMPARE(sql_value(target, "SELECT Header_1 FROM Parameters"), ws_->parameters.text(27));
    QFile f(path("data.db"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), old_bytes);

    // Cancelled dialog, or NO to the question: nothing changes.
    front_ = RecordingFront();
    SAVEAS1Click(*db_, *ws_, front_);
    front_.save_file = path("third.db");
    front_.answers = {false};
    SAVEAS1Click(*db_, *ws_, front_);
    QCOMPARE(ws_->filename, target);
    QVERIFY(!QFileInfo::exists(path("third.db")));
    Q_UNUSED(before);
}

// Save As onto an existing file in a 17-column layout that holds six activities. Declining the
// overwrite leaves it untouched. Accepting migrates its layout but keeps the working copy, and the
// next save leaves only the working copy's three activities and two recipes.
void TestFileCommands::save_as_existing_file() {
    // The target: an older layout holding more rows than the working copy.
    const QString target = path("target.db");
    QVERIFY(sql_exec(target, "CREATE TABLE Activity (id INTEGER, Name TEXT, Activity TEXT, Preset TEXT, Fly TEXT, "
                             "Tolerance TEXT, Waittime REAL, Timeout REAL, out_high INTEGER, out_slow INTEGER, "
                             "out_h_state TEXT, out_s_state TEXT, input INTEGER, Spill_On TEXT, Spill_Off TEXT, "
                             "Corr_Volo TEXT, Riaggancio TEXT, PRIMARY KEY (id));"));
    for (int n = 1; n <= 6; ++n)
        QVERIFY(sql_exec(target, QStringLiteral("INSERT INTO Activity VALUES (%1,'THEIRS','TIMER',1,1,1,1,1,1,1,"
                                                "'N.APERTA','N.APERTA',1,0,0,'0','NO');").arg(n)));
    write_data_set(3, 2, 1, "MINE");
    front_.save_file = target;
    // The first answer confirms the save, the second declines the overwrite, so the workspace
    // stays on data.db.
    front_.answers = {true, false};
    SAVEAS1Click(*db_, *ws_, front_);
    QCOMPARE(front_.questions.size(), 2);
    QCOMPARE(front_.questions[1], QStringLiteral("File esistente, sovrascriverlo?"));
    QCOMPARE(ws_->filename, path("data.db"));
    QCOMPARE(table_columns(target, "Activity").size(), 17);

    front_.answers = {true, true};
    SAVEAS1Click(*db_, *ws_, front_);
    QCOMPARE(ws_->filename, target);
    // The working copy is kept: the target's rows are not read into it.
    QCOMPARE(ws_->SG1.row_count(), 4);
    QCOMPARE(ws_->SG1.cell(1, COL_Name), QStringLiteral("ATT1"));
    QCOMPARE(table_columns(target, "Activity").size(), 18);
    front_.answers.clear();
    bt_dbsaveClick(*db_, *ws_, front_);
    // Activities 4 to 6 of the target are gone after the save.
    QCOMPARE(sql_rows(target, "SELECT Name FROM Activity ORDER BY id"), (QStringList{"ATT1", "ATT2", "ATT3"}));
    QCOMPARE(sql_rows(target, "SELECT Nome FROM Recipes ORDER BY id"), (QStringList{"MINE1", "MINE2"}));
    QVERIFY(log_lines().filter("Error").isEmpty());
}

// Reloading the activity page from the file discards the grid edits, shrinks six rows back to
// four, clears every mark and drops the selection. When the table is empty the rows stay, emptied
// of their cells.
void TestFileCommands::read_activities() {
    write_data_set(3, 1, 1, "R");
    ws_->SG1.set_row_count(6);
    // sample_activity with "EDIT" gives rows that differ from the saved ones, which
    // sample_activity(n) reproduces.
    for (int n = 1; n <= 5; ++n) ws_->SG1.set_row(n, sample_activity(n, "EDIT"));
    ws_->set_activity_mark(2, COL_Name, 2);
    ws_->set_activity_mark(5, COL_Name, 2);
    ws_->SG1.select_rows(2, 2);
    bt_dbreadClick(*db_, *ws_, front_, kPageActivities);
    QCOMPARE(ws_->SG1.row_count(), 4);
    for (int n = 1; n <= 3; ++n) QCOMPARE(ws_->SG1.row(n), sample_activity(n));
    QCOMPARE(int(ws_->activity_mark(2, COL_Name)), 0);
    QCOMPARE(int(ws_->activity_mark(5, COL_Name)), 0);
    QCOMPARE(ws_->SG1.selection_top(), -1);

    // A file without activities: the rows stay, emptied.
    QVERIFY(sql_exec(file(), "DELETE FROM Activity;"));
    bt_dbreadClick(*db_, *ws_, front_, kPageActivities);
    QCOMPARE(ws_->SG1.row_count(), 4);
    // A row emptied this way holds kActivityColumns empty strings.
    QCOMPARE(ws_->SG1.row(2), QStringList(kActivityColumns, QString()));
    QVERIFY(ws_->db_buttons_enabled());
}

// Reloading the recipe page restores captions and names from the file, keeps the selected recipe
// (list index 2, current_recipe 3) and clears its mark. Reloading the parameter page restores
// parameter 10, clears its mark and leaves the parameters unflagged.
void TestFileCommands::read_recipes_and_parameters() {
    write_data_set(3, 4, 2, "R");
    ws_->List_Formula.set_captions({"a", "b"});
    ws_->recipes.recipe_names[2] = "EDITED";
    ws_->recipe_marks[2].name = 2;
    ws_->current_recipe = 3;
    bt_dbreadClick(*db_, *ws_, front_, kPageRecipes);
    QCOMPARE(ws_->recipe_count(), 4);
    QCOMPARE(ws_->List_Formula.caption(2), QStringLiteral("R3"));
    QCOMPARE(ws_->recipes.recipe_names[2], QStringLiteral("R3"));
    QCOMPARE(ws_->List_Formula.item_index(), 2);
    QCOMPARE(int(ws_->current_recipe), 3);
    QCOMPARE(int(ws_->recipe_marks[2].name), 0);
    QCOMPARE(ws_->SG2.row_count(), 3);

    ws_->parameters.set_text(10, "777");
    ws_->parameters.set_mark(10, 2);
    ws_->parameters_modified = false;
    bt_dbreadClick(*db_, *ws_, front_, kPageCodes);
    QCOMPARE(ws_->parameters.text(10), QStringLiteral("10.5"));
    QCOMPARE(ws_->parameters.control(10).mark, 0);
    QVERIFY(!ws_->parameters_modified);
}

// The popup commands act on the selected grid row only. With nothing selected, loading changes no
// cell and no mark. Saving row 2 writes it and clears its mark, loading row 2 takes the file's
// name into the grid and into activity_names, and a row whose save fails keeps its mark and logs
// one line.
void TestFileCommands::popup_commands_on_activities() {
    write_data_set(3, 1, 1, "R");
    ws_->SG1.set_cell(2, COL_Name, "EDITED");
    ws_->set_activity_mark(2, COL_Name, 2);

    // Nothing or the header selected: nothing is loaded and no mark goes.
    ws_->SG1.clear_selection();
    CaricaDBClick(*db_, *ws_, kPageActivities);
    QCOMPARE(ws_->SG1.cell(2, COL_Name), QStringLiteral("EDITED"));
    QCOMPARE(int(ws_->activity_mark(2, COL_Name)), 2);

    ws_->SG1.select_rows(2, 2);
    SalvaDBClick(*db_, *ws_, kPageActivities);
    QCOMPARE(sql_value(file(), "SELECT Name FROM Activity WHERE id = 2"), QStringLiteral("EDITED"));
    QCOMPARE(int(ws_->activity_mark(2, COL_Name)), 0);

    QVERIFY(sql_exec(file(), "UPDATE Activity SET Name = 'FROM FILE' WHERE id = 2;"));
    ws_->set_activity_mark(2, COL_Name, 1);
    CaricaDBClick(*db_, *ws_, kPageActivities);
    QCOMPARE(ws_->SG1.cell(2, COL_Name), QStringLiteral("FROM FILE"));
    // activity_names is indexed from 0, so activity 2 is entry 1.
    QCOMPARE(ws_->activity_names[1], QStringLiteral("FROM FILE"));
    QCOMPARE(int(ws_->activity_mark(2, COL_Name)), 0);

    // A row that cannot be saved keeps its marks.
    ws_->SG1.set_cell(2, COL_Timeout, "");
    ws_->set_activity_mark(2, COL_Timeout, 2);
    SalvaDBClick(*db_, *ws_, kPageActivities);
    QCOMPARE(int(ws_->activity_mark(2, COL_Timeout)), 2);
    QCOMPARE(log_lines(), QStringList{"Database: Error inserting Activity"});
    QVERIFY(!ws_->activities_modified);
}

// The recipe popup works on the recipe selected in the list. With index -1 nothing is written.
// With index 1, recipe 2 is written, becomes current_recipe 2 and loses its name mark, and loading
// it back takes its name and first setpoint from the file.
void TestFileCommands::popup_commands_on_recipes() {
    write_data_set(3, 3, 2, "R");
    ws_->recipes.recipe_names[1] = "EDITED";
    ws_->List_Formula.set_item_index(-1);
    SalvaDBClick(*db_, *ws_, kPageRecipes);
    QCOMPARE(sql_value(file(), "SELECT Nome FROM Recipes WHERE id = 2"), QStringLiteral("R2"));

    ws_->List_Formula.set_item_index(1);
    SalvaDBClick(*db_, *ws_, kPageRecipes);
    QCOMPARE(sql_value(file(), "SELECT Nome FROM Recipes WHERE id = 2"), QStringLiteral("EDITED"));
    QCOMPARE(int(ws_->current_recipe), 2);
    QCOMPARE(int(ws_->recipe_marks[1].name), 0);

    QVERIFY(sql_exec(file(), "UPDATE Recipes SET Nome = 'FILE', Setpoint_1 = '42' WHERE id = 2;"));
    // Called with kPageParameters, the load still brings back the selected recipe: its caption,
    // its first setpoint and its step-grid cell.
    CaricaDBClick(*db_, *ws_, kPageParameters);
    QCOMPARE(ws_->List_Formula.caption(1), QStringLiteral("FILE"));
    QCOMPARE(ws_->recipes.recipe_step_setpoint[1][0], 42.0);
    // Column 2 of step row 1 shows the setpoint as "42", without a decimal part.
    QCOMPARE(ws_->SG2.cell(1, 2), QStringLiteral("42"));
    QVERIFY(!ws_->recipes_modified);
}

QTEST_GUILESS_MAIN(TestFileCommands)
#include "test_file_commands.moc"
