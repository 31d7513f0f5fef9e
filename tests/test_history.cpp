// The change history in the data-set file: which save records what, the chain of hashes broken
// anywhere, a file without history, a damaged history table; and mixora-cli's history of two
// reads of an instrument changed in between.

#include "cli_run.h"
#include "file_commands.h"
#include "history.h"
#include "history_report.h"
#include "history_window.h"
#include "parameters.h"
#include "sim_process.h"
#include "store_support.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QTableWidget>

#include <QtTest>

using namespace mixora;
using namespace mixora::testing;

namespace {

// Reads the file's history and keeps only the entries. A failed read gives an empty vector and
// drops the error text, so a caller sees a failed read and a file with no entries the same way.
QVector<HistoryEntry> entries_of(const QString& file) {
    QString error;
    const auto read = read_history(file, &error);
    return read ? read->entries : QVector<HistoryEntry>{};
}

// "source|item|field|old|new" of each entry after the first `skip`.
QStringList summary(const QVector<HistoryEntry>& entries, qsizetype skip = 0) {
    QStringList out;
    // A `skip` at or beyond the entry count leaves the loop unrun and returns an empty list.
    for (qsizetype i = skip; i < entries.size(); ++i) {
        const HistoryEntry& e = entries[i];
        out << QStringList{e.source, e.item, e.field, e.old_value, e.new_value}.join(u'|');
    }
    return out;
}

} // namespace

// Each test works on the fixture's db_, ws_, front_ and dir_ members, inherited privately from
// StoreFixture.
class TestHistory : public QObject, private StoreFixture {
    Q_OBJECT

private slots:
    // QtTest calls init before every test function and before every data row, so no row sees files
    // or working copies left by another.
    void init() { QVERIFY(reset_fixture()); }
    void entries_by_source_and_item_data();
    void entries_by_source_and_item();
    void chain_broken_data();
    void chain_broken();
    void file_without_history();
    void damaged_history_table();
    void cli_reads_of_a_changed_instrument();
    void window_shows_the_entries();

private:
    // A saved sample data set whose history is then left behind.
    int saved_sample();
};

// Loads the empty tables and fills the working copy with fill_sample(3, 2, 3). It marks every part
// modified so the save writes all of them, then saves. It returns the history's entry count after
// that first save, or -1 if the save fails. Callers check the result with > 0 or > 20.
int TestHistory::saved_sample() {
    carica_database(*db_, *ws_); // the tables, empty
    fill_sample(*ws_, 3, 2, 3);
    ws_->activities_modified = ws_->recipes_modified = ws_->parameters_modified = true;
    if (!save_data_set(*db_, *ws_, front_)) return -1;
    return int(entries_of(ws_->filename).size());
}

// Each of the two commands gets the same three changes. The expected source comes from the
// command: "Salva DB" gives "editor", and anything else gives "list command". For example, the row
// "Salva su DB, recipe name" expects "list command|recipe 2|Nome|R2|PANE".
void TestHistory::entries_by_source_and_item_data() {
    QTest::addColumn<QString>("command"); // "Salva DB" or the list's "Salva su DB"
    QTest::addColumn<QString>("change");  // what is edited in the working copy
    QTest::addColumn<QStringList>("entries");

    const QStringList sources = {QStringLiteral("Salva DB"), QStringLiteral("Salva su DB")};
    for (const QString& command : sources) {
        const QString source = command == QLatin1String("Salva DB") ? "editor" : "list command";
        QTest::addRow("%s, activity field", qPrintable(command))
            << command << "activity" << QStringList{source + "|activity 2|Preset|2.5|7.25"};
        QTest::addRow("%s, recipe name", qPrintable(command))
            << command << "recipe name" << QStringList{source + "|recipe 2|Nome|R2|PANE"};
        QTest::addRow("%s, recipe step", qPrintable(command))
            << command << "recipe step" << QStringList{source + "|recipe 2 step 3|Setpoint|5.5|9.75"};
    }
    // Parameters and a deleted recipe are tried only through "Salva DB".
    QTest::newRow("Salva DB, parameter, header and code")
        << "Salva DB"
        << "parameters"
        << QStringList{"editor|parameter 1|Cont_Zero|1.5|3.5", "editor|header 2|Header|Testo 28|DITTA ROSSI",
                       "editor|code 1|Code|Testo 35|8001"};
    // Every field of a deleted row, the unused steps too: their values were in the file.
    QTest::newRow("Salva DB, a recipe deleted")
        << "Salva DB"
        << "recipe deleted"
        << QStringList{"editor|recipe 2|Nome|R2|", "editor|recipe 2|Passi|3|",
                       "editor|recipe 2 step 1|Activity|3|"};
}

void TestHistory::entries_by_source_and_item() {
    QFETCH(QString, command);
    QFETCH(QString, change);
    QFETCH(QStringList, entries);
    // `before` is the entry count of the first save. Everything after it belongs to the save under
    // test.
    const int before = saved_sample();
    QVERIFY(before > 0);
    // The first save itself is recorded with the "editor" source.
    QCOMPARE(summary(entries_of(ws_->filename)).first().section(u'|', 0, 0), QStringLiteral("editor"));

    // Activity changes leave the page at activities. Recipe edits switch to the recipes page,
    // which SalvaDBClick receives below.
    int page = kPageActivities;
    if (change == QLatin1String("activity")) {
        // Row 2 of SG1 goes from the sample's 2.5 to 7.25, which the data expect as "activity
        // 2|Preset|2.5|7.25".
        ws_->SG1.set_cell(2, COL_Preset, QStringLiteral("7.25"));
        ws_->SG1.select_rows(2, 2);
    } else if (change == QLatin1String("recipe name")) {
        // Index 1 is recorded as "recipe 2", so index [1][2] of the step setpoints becomes "recipe
        // 2 step 3".
        ws_->recipes.recipe_names[1] = QStringLiteral("PANE");
        page = kPageRecipes;
    } else if (change == QLatin1String("recipe step")) {
        ws_->recipes.recipe_step_setpoint[1][2] = 9.75;
        page = kPageRecipes;
    } else if (change == QLatin1String("recipe deleted")) {
        // Deletion is the list reduced to R1, plus recipe 2 with no name and no steps. The
        // expected entries then carry an empty new value.
        ws_->List_Formula.set_captions({QStringLiteral("R1")});
        ws_->recipes.recipe_names[1].clear();
        ws_->recipes.recipe_step_count[1] = 0;
    } else {
        // Indices 1, 28 and 35 are expected as "parameter 1", "header 2" and "code 1", as the data
        // row lists them.
        ws_->parameters.set_text(1, QStringLiteral("3.5"));
        ws_->parameters.set_text(28, QStringLiteral("DITTA ROSSI"));
        ws_->parameters.set_text(35, QStringLiteral("8001"));
    }
    // For recipe changes the list's current item is recipe 2, the one edited.
    if (page == kPageRecipes) ws_->List_Formula.set_item_index(1);

    // "Salva DB" sets all three modified flags and checks the save. The list command is called
    // with the page, and its result is not checked.
    if (command == QLatin1String("Salva DB")) {
        ws_->activities_modified = ws_->recipes_modified = ws_->parameters_modified = true;
        QVERIFY(save_data_set(*db_, *ws_, front_));
    } else {
        SalvaDBClick(*db_, *ws_, page);
    }
    const QVector<HistoryEntry> all = entries_of(ws_->filename);
    // A deletion records every stored field of the row. Only the first three entries are compared,
    // but the count must be exactly 2 + 2 * kMaxSteps, whatever the recipe's step count was.
    if (change == QLatin1String("recipe deleted")) {
        QCOMPARE(summary(all, before).mid(0, entries.size()), entries);
        QCOMPARE(all.size() - before, 2 + 2 * kMaxSteps);
    } else {
        QCOMPARE(summary(all, before), entries);
    }
    // Every entry of one save carries the same time, the user and the program.
    const HistoryEntry& last = all.last();
    QCOMPARE(last.user, os_user());
    QCOMPARE(last.program, QCoreApplication::applicationName());
    QCOMPARE(last.version, QStringLiteral(MIXORA_VERSION));
    QVERIFY(QDateTime::fromString(last.time_utc, Qt::ISODateWithMs).isValid());
    QVERIFY(QRegularExpression("^[+-]\\d\\d:\\d\\d$").match(last.utc_offset).hasMatch());
    // all[before] is the first entry of this save. Its time matches the last one's, so one save
    // shares a single time.
    QCOMPARE(all[before].time_utc, last.time_utc);
    // The chain still verifies across both saves, and nothing was reported to the front end.
    QVERIFY(verify_history(all).whole);
    QVERIFY(front_.messages.isEmpty());
}

// A first_bad of 0 is resolved in the test to the entry count. Because seq starts at 1, that count
// is the last entry's seq. Changing HistorySave's user flags entry 1, so the save's user is
// covered from the first entry on. Deleting entry 20 is caught at 21 as "missing". Rewriting entry
// 20's hash does not hide its changed value.
void TestHistory::chain_broken_data() {
    QTest::addColumn<QString>("statement");
    QTest::addColumn<int>("first_bad"); // 0: the last entry
    QTest::addColumn<QString>("why");
    QTest::newRow("first entry's value")
        << "UPDATE History SET new_value = 'X' WHERE seq = 1;" << 1 << "content";
    QTest::newRow("middle entry's field") << "UPDATE History SET field = 'Nome' WHERE seq = 20;" << 20 << "content";
    QTest::newRow("user of the save") << "UPDATE HistorySave SET user = 'mallory';" << 1 << "content";
    QTest::newRow("last entry's old value")
        << "UPDATE History SET old_value = 'X' WHERE seq = (SELECT max(seq) FROM History);" << 0 << "content";
    QTest::newRow("middle entry removed") << "DELETE FROM History WHERE seq = 20;" << 21 << "missing";
    QTest::newRow("middle entry rehashed")
        << "UPDATE History SET new_value = 'X', hash = 'ab' WHERE seq = 20;" << 20 << "content";
}

// More than 20 entries are needed so that seq 20 and 21 exist. The chain is checked whole before
// the statement runs, so the damage comes from the statement alone.
void TestHistory::chain_broken() {
    QFETCH(QString, statement);
    QFETCH(int, first_bad);
    QFETCH(QString, why);
    QVERIFY(saved_sample() > 20);
    const int last = int(entries_of(ws_->filename).size());
    QVERIFY(verify_history(entries_of(ws_->filename)).whole);
    QVERIFY(sql_exec(ws_->filename, statement));
    const ChainCheck check = verify_history(entries_of(ws_->filename));
    QVERIFY(!check.whole);
    QCOMPARE(check.first_bad, qint64(first_bad ? first_bad : last));
    QVERIFY2(check.why.contains(why), qPrintable(check.why));
    // The CLI's --verify exits with code 1 and names the same first bad entry as verify_history.
    const Run r = cli({"history", "--db", ws_->filename, "--verify"});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.out.contains(QStringLiteral("entry %1 does not match").arg(check.first_bad)),
             qPrintable(r.out));
}

void TestHistory::file_without_history() {
    // A file made by a program that keeps no history: the tables and a row, nothing else.
    carica_database(*db_, *ws_);
    fill_sample(*ws_, 2, 1, 2);
    ws_->activities_modified = ws_->recipes_modified = ws_->parameters_modified = true;
    {
        // The save inside this block keeps no history, as a program without history would save.
        // The block's end lets later saves record again.
        const HistoryPaused elsewhere(db_->history);
        QVERIFY(save_data_set(*db_, *ws_, front_));
    }
    QString error;
    auto read = read_history(ws_->filename, &error);
    QVERIFY(read);
    // The read still succeeds but reports no history present. The CLI then answers "no history
    // yet" with code 0 rather than failing.
    QVERIFY(!read->present);
    Run r = cli({"history", "--db", ws_->filename, "--verify"});
    QCOMPARE(r.code, 0);
    QVERIFY2(r.out.contains("no history yet"), qPrintable(r.out));
    r = cli({"history", "--db", ws_->filename, "--format", "csv"});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out.count(u'\n'), 1); // the header alone

    // The history starts with the first save by this program, with only what it changed.
    carica_database(*db_, *ws_);
    ws_->SG1.set_cell(1, COL_Fly, QStringLiteral("0.7"));
    ws_->activities_modified = true;
    QVERIFY(save_data_set(*db_, *ws_, front_));
    QCOMPARE(summary(entries_of(ws_->filename)), QStringList{"editor|activity 1|Fly|0.1|0.7"});
    QCOMPARE(entries_of(ws_->filename).first().seq, 1);
}

void TestHistory::damaged_history_table() {
    carica_database(*db_, *ws_);
    fill_sample(*ws_, 2, 1, 2);
    ws_->activities_modified = ws_->recipes_modified = ws_->parameters_modified = true;
    QVERIFY(save_data_set(*db_, *ws_, front_));
    // History is replaced by a table with other columns and one row. Only the history is damaged;
    // the data tables are untouched.
    QVERIFY(sql_exec(ws_->filename, "DROP TABLE History; CREATE TABLE History (seq INTEGER, note TEXT);"
                                    "INSERT INTO History VALUES (1, 'x');"));
    // The data still load and save; the damage is told once, however many saves meet it.
    Workspace loaded;
    // A fresh workspace and database load the file, so nothing of the fixture's copy carries over
    // except the file name.
    identify(loaded, "07", 20);
    loaded.filename = ws_->filename;
    Database db;
    carica_database(db, loaded);
    QCOMPARE(loaded.SG1.cell(2, COL_Name), ws_->SG1.cell(2, COL_Name));
    // Two saves each change row 2's Preset, and each value must reach the Activity table.
    for (const char* preset : {"4.25", "4.5"}) {
        loaded.SG1.set_cell(2, COL_Preset, QString::fromLatin1(preset));
        loaded.activities_modified = true;
        QVERIFY(save_data_set(db, loaded, front_));
        QCOMPARE(sql_value(loaded.filename, "SELECT Preset FROM Activity WHERE id = 2;"),
                 QString::fromLatin1(preset));
    }
    // Both saves met the damage, yet there is one message, naming the unexpected "note" column,
    // and one log line. The History table keeps its single foreign row.
    QCOMPARE(front_.messages.size(), 1);
    QVERIFY2(front_.messages.first().contains(QStringLiteral("note")), qPrintable(front_.messages.first()));
    QCOMPARE(sql_rows(loaded.filename, "SELECT * FROM History;"), QStringList{"1|x"});
    QCOMPARE(log_lines().filter("History not kept").size(), 1);

    // Listing a damaged history exits with code 4 and explains itself on stderr.
    const Run r = cli({"history", "--db", loaded.filename});
    QCOMPARE(r.code, 4);
    QVERIFY2(r.err.contains("the history is damaged"), qPrintable(r.err));
}

void TestHistory::cli_reads_of_a_changed_instrument() {
    SimProcess sim;
    // The simulator runs with --no-pacing, and its port is empty if it failed to start.
    const QString port = sim.start({QStringLiteral("--no-pacing")});
    QVERIFY(!port.isEmpty());
    const QString backup = dir_->filePath("backup.db"), edited = dir_->filePath("edited.db");
    // A data set to give the instrument, then read back twice with one write in between.
    ws_->filename = edited;
    carica_database(*db_, *ws_);
    fill_sample(*ws_, 3, 2, 3);
    ws_->activities_modified = ws_->recipes_modified = ws_->parameters_modified = true;
    QVERIFY(save_data_set(*db_, *ws_, front_));
    // Writing the edited file and reading it back into backup records every read value. So more
    // than 30 entries appear, all with the "instrument read" source.
    Run r = cli({"write", "all", "--port", port, "--db", edited, "--yes"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    r = cli({"read", "all", "--port", port, "--db", backup});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const qsizetype first_read = entries_of(backup).size();
    QVERIFY(first_read > 30);
    for (const HistoryEntry& e : entries_of(backup))
        QCOMPARE(e.source, QStringLiteral("instrument read"));

    // Two cells are changed directly in the edited file. After a second write and read, exactly
    // those two differences are new in backup, with the sample's old values ATT3 and 2.75.
    QVERIFY(sql_exec(edited, "UPDATE Recipes SET Setpoint_2 = '7.5' WHERE id = 1;"
                             "UPDATE Activity SET Name = 'ZUCCHERO' WHERE id = 3;"));
    r = cli({"write", "all", "--port", port, "--db", edited, "--yes"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    r = cli({"read", "all", "--port", port, "--db", backup});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QVector<HistoryEntry> all = entries_of(backup);
    QCOMPARE(summary(all, first_read), (QStringList{"instrument read|activity 3|Name|ATT3|ZUCCHERO",
                                                    "instrument read|recipe 1 step 2|Setpoint|2.75|7.5"}));

    // The same entries as mixora-cli shows them: old → new with time and user.
    r = cli({"history", "--db", backup, "--since", QDate::currentDate().addDays(-1).toString(Qt::ISODate)});
    QCOMPARE(r.code, 0);
    const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), all.size());
    QVERIFY2(lines.last().endsWith(QStringLiteral("recipe 1 step 2  Setpoint: \"2.75\" → \"7.5\"")),
             qPrintable(lines.last()));
    QVERIFY(lines.last().contains(QStringLiteral("  %1  mixora-cli ").arg(os_user())));
    QVERIFY(lines.last().contains(history_local_time(all.last())));
    // Filtering by "recipe:1" in JSON keeps only items starting with "recipe 1", and reports the
    // chain as whole.
    r = cli({"history", "--db", backup, "--item", "recipe:1", "--format", "json"});
    QCOMPARE(r.code, 0);
    const QJsonObject json = QJsonDocument::fromJson(r.out.toUtf8()).object();
    QVERIFY(json["chain"].toObject()["whole"].toBool());
    const QJsonArray listed = json["entries"].toArray();
    QVERIFY(!listed.isEmpty());
    for (const QJsonValue& v : listed)
        QVERIFY(v.toObject()["item"].toString().startsWith("recipe 1"));
    QCOMPARE(listed.last().toObject()["new_value"].toString(), QStringLiteral("7.5"));
    QCOMPARE(
        cli({"history", "--db", backup, "--since", QDate::currentDate().addDays(1).toString(Qt::ISODate)})
            .out,
        QString());

    // Each write is in the history of the file it came from.
    QStringList writes;
    for (const HistoryEntry& e : entries_of(edited))
        if (e.kind == QLatin1String(kKindWrite)) writes << e.item + u'|' + e.result;
    QCOMPARE(writes, (QStringList{"activities|ok", "recipes|ok", "parameters|ok", "activities|ok",
                                  "recipes|ok", "parameters|ok"}));
    QVERIFY(entries_of(edited).last().instrument.startsWith("port " + port + ", variant 07, release 2.0"));

    // Verifying backup reports the same count as the entries read and a whole chain, with exit
    // code 0.
    r = cli({"history", "--db", backup, "--verify"});
    QCOMPARE(r.code, 0);
    QVERIFY2(r.out.contains(QStringLiteral("%1 entries, the chain is whole").arg(all.size())),
             qPrintable(r.out));
}

void TestHistory::window_shows_the_entries() {
    const int before = saved_sample();
    // Two changes after the sample's save add exactly two entries.
    ws_->SG1.set_cell(2, COL_Preset, QStringLiteral("7.25"));
    ws_->recipes.recipe_names[1] = QStringLiteral("PANE");
    ws_->activities_modified = ws_->recipes_modified = true;
    QVERIFY(save_data_set(*db_, *ws_, front_));
    const QVector<HistoryEntry> all = entries_of(ws_->filename);
    QCOMPARE(all.size(), before + 2);

    TFHistory window;
    window.show_file(ws_->filename);
    // The grid has one row per entry. Columns 5, 6, 7 and 8 hold item, field, old and new value,
    // so the last row is the recipe 2 rename from R2 to PANE.
    QCOMPARE(window.grid->rowCount(), all.size());
    const int last = window.grid->rowCount() - 1;
    QCOMPARE(window.grid->item(last, 5)->text(), QStringLiteral("recipe 2"));
    QCOMPARE(window.grid->item(last, 7)->text(), QStringLiteral("R2"));
    QCOMPARE(window.grid->item(last, 8)->text(), QStringLiteral("PANE"));

    // Chosen from the context menu: that activity's entries only, its first save included.
    window.show_file(ws_->filename, QStringLiteral("activity:2"));
    QCOMPARE(summary(window.shown()),
             summary(history_filtered(all, HistoryFilter{QStringLiteral("activity:2"), {}, {}, {}, {}})));
    QCOMPARE(window.shown().size(), 18); // 17 fields when it was made, one change
    QCOMPARE(window.grid->item(window.grid->rowCount() - 1, 6)->text(), QStringLiteral("Preset"));
    // Choosing Preset in the field combo leaves 2 rows: Preset's first save and its change.
    window.cb_campo->setCurrentIndex(window.cb_campo->findData(QStringLiteral("Preset")));
    QCOMPARE(window.grid->rowCount(), 2);
    const QString csv = dir_->filePath("history.csv");
    // The export is compared byte for byte with history_csv of the rows shown.
    QVERIFY(window.export_to(csv, nullptr));
    QFile f(csv);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), history_csv(window.shown()));
    // The status label names the file's full entry count, not the filtered one.
    QVERIFY(window.lb_stato->text().contains(QString::number(all.size())));
}

QTEST_MAIN(TestHistory)
#include "test_history.moc"
