// mixora-cli as a user runs it: the built program against qzr-sim over pseudo-terminals. Backup,
// restore and compare; a backup cut short; export and import; bad input of every kind.

#include "cli_run.h"
#include "sim_process.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <functional>
#include <sqlite3.h>

using namespace mixora;
using mixora::testing::cli;
using mixora::testing::Run;

namespace {

// sqlite3_open creates the file when it is missing; every statement of the text is run, success
// needs both steps, and the handle is closed even after a failed open.
bool sql(const QString& path, const QString& statement) {
    sqlite3* db = nullptr;
    const bool ok = sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK &&
                    sqlite3_exec(db, statement.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// Every row of a table, each value with its type, as the file holds it.
QStringList rows(const QString& path, const QString& table) {
    QStringList out;
    sqlite3* db = nullptr;
    sqlite3_stmt* s = nullptr;
    // The file is opened read-only, so inspecting it never changes it. Rows are ordered by id, and
    // each value is prefixed with the engine's type code, so a number and the same digits stored
    // as text compare unequal.
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, ("SELECT * FROM " + table + " ORDER BY id").toUtf8().constData(), -1, &s, nullptr) ==
            SQLITE_OK) {
        while (sqlite3_step(s) == SQLITE_ROW) {
            QStringList cols;
            for (int i = 0; i < sqlite3_column_count(s); ++i) {
                const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
                cols << QStringLiteral("%1:%2").arg(sqlite3_column_type(s, i)).arg(t ? QString::fromUtf8(t) : QStringLiteral("NULL"));
            }
            out << cols.join(u'|');
        }
    } else {
        // Any open or prepare failure, a missing table included, yields the single row <error>,
        // which matches no real result.
        out << QStringLiteral("<error>");
    }
    // Finalising a null statement and closing a null handle do nothing, so this cleanup runs on
    // every path.
    sqlite3_finalize(s);
    sqlite3_close(db);
    return out;
}

// A missing file gives the marker <absent> instead of a hash. Comparing digests before and after a
// command therefore shows whether it created or changed a file.
QByteArray digest(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return "<absent>";
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// An instrument memory with `recipes` recipes of `steps` steps, activities and texts.
QByteArray memory(int recipes, int steps) {
    // This builds the JSON image that the simulator is given with --load. Step k of recipe r names
    // activity 1+(r+k)%12 with setpoint 125k+r; for example, recipe 4, step 3 gets activity 8 and
    // setpoint 379.
    QJsonArray activities;
    for (int n = 1; n <= 12; ++n)
        activities.append(QJsonObject{{"number", n},
                                      {"name", QStringLiteral("ATT %1").arg(n)},
                                      {"registers", QJsonArray{n % 9, 0, 1000 * n, 0, 25, 0, 5, 10 * n, 300, n % 16,
                                                               (n + 1) % 16, n % 2, 0, n % 8, 15, 20, 5, n % 2, n % 16}}});
    QJsonArray list;
    for (int r = 1; r <= recipes; ++r) {
        QJsonArray s;
        for (int k = 1; k <= steps; ++k) s.append(QJsonObject{{"activity", 1 + (r + k) % 12}, {"setpoint", 125 * k + r}});
        list.append(QJsonObject{{"number", r}, {"name", QStringLiteral("RICETTA %1").arg(r)}, {"steps", s}});
    }
    // activity_count and recipe_count follow the arrays built above, so the image stays consistent
    // for any number of recipes.
    const QJsonObject m{{"variant", 7},
                        {"release", 20},
                        {"decimals", 2},
                        {"recipe_capacity", 1000},
                        {"parameters", QJsonObject{{"main", QJsonArray{150, 0, 2000, 25, 30, 40, 50, 1, 0, 0, 10000, 0,
                                                                       20000, 1, 2, 3, 4, 5, 1, 15, 1, 2}},
                                                   {"switches", QJsonArray{1, 0}},
                                                   {"inputs", QJsonArray{0, 1, 2, 3, 4, 5}}}},
                        {"activity_count", activities.size()},
                        {"activities", activities},
                        {"recipe_count", recipes},
                        {"recipes", list},
                        {"headers", QJsonArray{"DITTA ROSSI", "VIA ROMA 1", ""}},
                        {"code_names", QJsonArray{"FARINA 00", "", "", "", ""}},
                        {"codes", QJsonArray{"8001234567890"}}};
    return QJsonDocument(m).toJson();
}

} // namespace

// initTestCase starts one simulator preloaded with 5 recipes of 4 steps and takes one backup of
// it. Tests that change a data set work on copies of that backup, and tests that need a fresh,
// slow, silent or faulty instrument start their own simulators.
class TestCli : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void help_and_version();
    void backup_restore_and_diff();
    void round_trip_over_every_transport_data();
    void round_trip_over_every_transport();
    void line_backup_with_a_silent_instrument();
    void interrupted_backup_leaves_the_file_data();
    void interrupted_backup_leaves_the_file();
    void export_import_round_trip_data();
    void export_import_round_trip();
    void bad_input_data();
    void bad_input();
    void write_refused_before_sending_data();
    void write_refused_before_sending();
    void older_layout_written_as_it_is();
    void json_numbers_by_shortest_text();
    void late_replies_data();
    void late_replies();

private:
    QString path(const QString& name) const { return dir_.filePath(name); }
    QString start_sim(SimProcess& sim, int recipes, int steps, QStringList extra = {});
    // The backup exported as JSON.
    QJsonObject exported_json();

    QTemporaryDir dir_;
    SimProcess preloaded_;
    // The device path or address printed by the preloaded simulator.
    QString preloaded_port_;
    // The shared backup of the preloaded instrument; tests read it or copy it.
    QString backup_;
    // Filled by the first late_replies row and reused by the following ones.
    QString late_reference_;
};

// Memory files are named after their sizes and written only when absent, so simulators of the same
// size share one file.
QString TestCli::start_sim(SimProcess& sim, int recipes, int steps, QStringList extra) {
    const QString file = path(QStringLiteral("memory-%1-%2.json").arg(recipes).arg(steps));
    QFile f(file);
    if (!f.exists() && f.open(QIODevice::WriteOnly)) f.write(memory(recipes, steps));
    f.close();
    return sim.start(QStringList{QStringLiteral("--load"), file} + extra);
}

void TestCli::initTestCase() {
    QVERIFY(dir_.isValid());
    // Child processes inherit the environment, so every command started here sees MIXORA_PORTS
    // empty, whatever the calling shell holds.
    qputenv("MIXORA_PORTS", "");
    // Without pacing the simulator replies at once, which keeps the many commands run against it
    // quick.
    preloaded_port_ = start_sim(preloaded_, 5, 4, {QStringLiteral("--no-pacing")});
    QVERIFY(!preloaded_port_.isEmpty());
    // One backup of the preloaded instrument serves the tests that need a data-set file.
    backup_ = path(QStringLiteral("backup.db"));
    const Run r = cli({"read", "all", "--port", preloaded_port_, "--db", backup_, "--log", path("log.txt")});
    QCOMPARE(r.code, 0);
    // 12 activities and 5 recipes match the image built for 5 recipes; the header text shows that
    // the parameters row was read too.
    QCOMPARE(rows(backup_, "Activity").size(), 12);
    QCOMPARE(rows(backup_, "Recipes").size(), 5);
    QVERIFY(rows(backup_, "Parameters").first().contains("DITTA ROSSI"));
}

void TestCli::help_and_version() {
    const Run help = cli({"--help"});
    QCOMPARE(help.code, 0);
    // Only pieces of the help text are checked, including the line for exit code 3, not the whole
    // text.
    for (const char* part : {"identify", "import", "Exit codes", "3  instrument or port failure"})
        QVERIFY2(help.out.contains(QLatin1String(part)), part);
    const Run version = cli({"--version"});
    QCOMPARE(version.code, 0);
    QVERIFY(version.out.startsWith("mixora-cli "));
}

void TestCli::backup_restore_and_diff() {
    SimProcess fresh;
    const QString port = fresh.start({QStringLiteral("--no-pacing")});
    QVERIFY(!port.isEmpty());
    Run r = cli({"diff", "all", "--port", port, "--db", backup_});
    QCOMPARE(r.code, 1); // an empty instrument differs from the backup

    // --yes is required because the command runs with no terminal on its input.
    r = cli({"write", "all", "--port", port, "--db", backup_, "--yes"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY(r.err.contains("QZR4850 Pr.07 Rel.2.0 on " + port)); // names the instrument it overwrites

    r = cli({"diff", "all", "--port", port, "--db", backup_});
    QCOMPARE(r.code, 0);
    // A full match prints exactly this one line and exits with 0.
    QCOMPARE(r.out, QStringLiteral("no differences\n"));

    const QString changed = path("changed.db");
    QVERIFY(QFile::copy(backup_, changed));
    // Changing one setpoint gives exactly one difference, with the file's text and the
    // instrument's: 3.79 is setpoint 125·3+4 = 379 shown with two decimals.
    QVERIFY(sql(changed, "UPDATE Recipes SET Setpoint_3 = '9.99' WHERE id = 4;"));
    r = cli({"diff", "all", "--port", port, "--db", changed});
    QCOMPARE(r.code, 1);
    QCOMPARE(r.out, QStringLiteral("recipe 4, Setpoint_3: file \"9.99\", instrument \"3.79\"\n"
                                   "1 difference: activities 0, recipes 1, parameters 0\n"));
    // The JSON report carries the same single difference, as a summary total and an entry naming
    // the item and the field.
    r = cli({"diff", "recipes", "--port", port, "--db", changed, "--format", "json"});
    QCOMPARE(r.code, 1);
    const QJsonObject json = QJsonDocument::fromJson(r.out.toUtf8()).object();
    QCOMPARE(json["summary"].toObject()["total"].toInt(), 1);
    const QJsonObject d = json["differences"].toArray().first().toObject();
    QCOMPARE(d["item"].toInt(), 4);
    QCOMPARE(d["field"].toString(), QStringLiteral("Setpoint_3"));
    // Activities alone do not look at recipes.
    QCOMPARE(cli({"diff", "activities", "--port", port, "--db", changed}).code, 0);
}

void TestCli::round_trip_over_every_transport_data() {
    QTest::addColumn<QStringList>("wire"); // how qzr-sim is reached
    // No options uses the simulator's default serial device. With --tcp or --mbtcp and port 0, the
    // simulator listens on a port the system picks and prints a network address instead.
    QTest::newRow("serial") << QStringList{};
    QTest::newRow("tcp://") << QStringList{"--tcp", "0"};
    QTest::newRow("mbtcp://") << QStringList{"--mbtcp", "0"};
}

void TestCli::round_trip_over_every_transport() {
    QFETCH(QStringList, wire);
    // Backed up from one instrument, restored into an empty one and compared, over one transport.
    SimProcess source, target;
    const QString from = start_sim(source, 5, 4, wire);
    const QString to = target.start(wire);
    QVERIFY(!from.isEmpty() && !to.isEmpty());
    // For network rows, the printed address uses the option name without its two dashes as its
    // scheme.
    if (!wire.isEmpty()) QVERIFY2(from.startsWith(wire.first().mid(2) + "://127.0.0.1:"), qPrintable(from));
    const QString file = path("transport-" + QString(QTest::currentDataTag()).remove(u':').remove(u'/') + ".db");
    Run r = cli({"read", "all", "--port", from, "--db", file});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY(r.err.contains("QZR4850 Pr.07 Rel.2.0 on " + from));
    // Both simulators of this file load images of the same size, so the read must equal the shared
    // backup, table by table.
    for (const char* table : {"Activity", "Recipes", "Parameters"}) QCOMPARE(rows(file, table), rows(backup_, table));

    r = cli({"write", "all", "--port", to, "--db", file, "--yes"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // A write reads the data back after writing it and says so.
    QVERIFY(r.err.contains("written and read back"));
    r = cli({"diff", "all", "--port", to, "--db", file});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(r.out, QStringLiteral("no differences\n"));
}

void TestCli::line_backup_with_a_silent_instrument() {
    // Three instruments backed up at once, over three transports; the third never answers.
    SimProcess serial, tcp, silent;
    // The third simulator listens but never answers.
    const QStringList ports = {start_sim(serial, 5, 4, {"--no-pacing"}), start_sim(tcp, 5, 4, {"--tcp", "0"}),
                               silent.start({"--mbtcp", "0", "--silent"})};
    QVERIFY(!ports.contains(QString()));
    const QString folder = path("line");
    const QStringList files = {QFileInfo(ports[0]).fileName() + ".db", ports[1].mid(6).replace(u':', u'-') + ".db",
                               ports[2].mid(8).replace(u':', u'-') + ".db"};
    const Run r = cli({"read", "all", "--port", ports[0], "--port", ports[1], "--port", ports[2], "--db", folder});
    QCOMPARE(r.code, 3); // the worst of the three
    for (int i = 0; i < 2; ++i)
        for (const char* table : {"Activity", "Recipes", "Parameters"})
            QCOMPARE(rows(QDir(folder).filePath(files[i]), table), rows(backup_, table));
    // Nothing is written for the instrument that failed.
    QVERIFY(!QFile::exists(QDir(folder).filePath(files[2])));

    // The summary: a row per instrument in the order given, and why the silent one failed.
    QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    // A header, one row per port and one line explaining the failure make five lines.
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines[0].simplified(), QStringLiteral("port instrument items result time"));
    QVector<double> seconds;
    for (int i = 0; i < 3; ++i) {
        QVERIFY2(lines[i + 1].startsWith(ports[i] + "  "), qPrintable(lines[i + 1]));
        const QString expected = i < 2 ? QStringLiteral("QZR4850 Pr.07 Rel.2.0 18 done") : QStringLiteral("- 0 instrument or port failure");
        QVERIFY2(lines[i + 1].simplified().contains(expected), qPrintable(lines[i + 1]));
        // The elapsed time is the second-to-last field of the simplified row, read as seconds.
        seconds << lines[i + 1].simplified().section(u' ', -2, -2).toDouble();
    }
    QVERIFY2(lines[4].startsWith(ports[2] + ": no instrument answers on " + ports[2]), qPrintable(lines[4]));
    // The silent instrument held up nobody: the others were done long before it gave up.
    QVERIFY2(seconds[0] < seconds[2] / 2 && seconds[1] < seconds[2] / 2, qPrintable(r.out));
    // Progress and messages come marked with their port.
    QVERIFY(r.err.contains("[" + ports[1] + "] reading activities, recipes and parameters from QZR4850"));

    // Compared the same way, each instrument with its own file.
    const Run d = cli({"diff", "all", "--port", ports[0], "--port", ports[1], "--db", folder});
    QVERIFY2(d.code == 0, qPrintable(d.err));
    // A diff over a line puts a "== port ==" heading before each instrument's result.
    QVERIFY(d.out.startsWith("== " + ports[0] + " ==\nno differences\n== " + ports[1] + " ==\nno differences\n"));
}

void TestCli::interrupted_backup_leaves_the_file_data() {
    // Killing the simulator mid-read must give exit code 3, and a SIGINT sent to the command
    // itself must give 130.
    QTest::addColumn<bool>("kill_sim");
    QTest::addColumn<int>("code");
    QTest::newRow("qzr-sim killed") << true << 3;
    QTest::newRow("Ctrl-C") << false << 130;
}

void TestCli::interrupted_backup_leaves_the_file() {
    QFETCH(bool, kill_sim);
    QFETCH(int, code);
    SimProcess sim;
    const QString port = start_sim(sim, 200, 20); // paced: long enough to be cut short
    QVERIFY(!port.isEmpty());
    const QString file = path(QStringLiteral("interrupted-%1.db").arg(kill_sim));
    QFile::remove(file);
    // The target starts as a copy of the backup, and its digest must be unchanged after the
    // cut-short read.
    QVERIFY(QFile::copy(backup_, file));
    const QByteArray before = digest(file);

    QProcess p;
    p.setProgram(QStringLiteral(MIXORA_CLI_PATH));
    p.setArguments({"read", "all", "--port", port, "--db", file});
    // Progress lines arrive on standard error, the channel the loop below waits on.
    p.setReadChannel(QProcess::StandardError);
    p.start();
    QVERIFY(p.waitForStarted());
    QString err;
    // The loop waits until recipe reading reports 10%, so the interruption lands in the middle of
    // the read; each wait allows 30 seconds.
    while (!err.contains("reading recipes: 10%")) {
        QVERIFY2(p.waitForReadyRead(30000), qPrintable(err));
        err += QString::fromUtf8(p.readAllStandardError());
    }
    if (kill_sim)
        sim.signal(SIGKILL);
    else
        ::kill(pid_t(p.processId()), SIGINT);
    QVERIFY(p.waitForFinished(60000));
    err += QString::fromUtf8(p.readAllStandardError());
    QCOMPARE(p.exitCode(), code);
    // The command must say it left the file as it was, and the digest confirms it byte for byte.
    QVERIFY2(err.contains("left as it was"), qPrintable(err));
    QCOMPARE(digest(file), before);
}

void TestCli::export_import_round_trip_data() {
    QTest::addColumn<QString>("format");
    QTest::newRow("json") << "json";
    QTest::newRow("csv") << "csv";
}

void TestCli::export_import_round_trip() {
    QFETCH(QString, format);
    // Texts that need quoting, a NULL where an older layout lacked a column, an empty text.
    const QString original = path("original-" + format + ".db");
    QFile::remove(original);
    QVERIFY(QFile::copy(backup_, original));
    // In SQL '' is one quote, so activity 2 is named A,"B' C, which needs quoting in both CSV and
    // JSON.
    QVERIFY(sql(original, "UPDATE Activity SET Name = 'A,\"B'' C' WHERE id = 2;"
                          "UPDATE Activity SET out_slow_2 = NULL WHERE id = 3;"
                          "UPDATE Recipes SET Nome = 'PANE, 50\"' WHERE id = 1;"
                          "UPDATE Parameters SET Header_3 = '', Code_2 = NULL;"));
    // JSON goes to one file. CSV is given a name without an extension, matching the CSV inputs
    // below, which are folders of per-table files.
    const QString exported = path("exported-" + format + (format == "json" ? ".json" : ""));
    Run r = cli({"export", "--db", original, "--format", format, "--out", exported});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QString imported = path("imported-" + format + ".db");
    // The import target is removed first, so the import creates it anew.
    QFile::remove(imported);
    r = cli({"import", "--db", imported, "--from", exported});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    for (const char* table : {"Activity", "Recipes", "Parameters"}) {
        // The rows carry type codes, so this checks types as well as texts; a NULL turned into an
        // empty text would fail here.
        QCOMPARE(rows(imported, table), rows(original, table));
        // Two empty tables would also compare equal, so each table must hold rows.
        QVERIFY(!rows(imported, table).isEmpty());
    }
    // Without --out, JSON goes to standard output.
    if (format == "json") {
        r = cli({"export", "--db", original});
        QCOMPARE(r.code, 0);
        QFile f(exported);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Standard output must match the exported file byte for byte.
        QCOMPARE(r.out.toUtf8(), f.readAll());
    }
}

void TestCli::bad_input_data() {
    // %d: the test's folder; %p: the preloaded instrument; %s: a silent one; %b: the backup.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    // As the rows group them, exit code 2 marks a command-line mistake, 3 a port or instrument
    // failure and 4 a problem with a file or its contents.
    QTest::newRow("no command") << QStringList{} << 2 << "no command given";
    QTest::newRow("unknown command") << QStringList{"backup"} << 2 << "unknown command 'backup'";
    QTest::newRow("unknown WHAT") << QStringList{"read", "codes", "--port", "%p", "--db", "%d/x.db"} << 2 << "unknown WHAT 'codes'";
    QTest::newRow("no port") << QStringList{"read", "all", "--db", "%d/x.db"} << 2 << "read needs --port";
    QTest::newRow("option of another command") << QStringList{"read", "all", "--port", "%p", "--db", "%d/x.db", "--yes"} << 2 << "read does not take --yes";
    QTest::newRow("write without --yes, no terminal") << QStringList{"write", "all", "--port", "%p", "--db", "%b"} << 2 << "needs --yes";
    QTest::newRow("port that does not exist") << QStringList{"identify", "--port", "%d/ttyNONE"} << 3 << "cannot open port";
    QTest::newRow("port without an instrument") << QStringList{"read", "all", "--port", "%s", "--db", "%d/x.db"} << 3 << "no instrument answers on";
    // %busy stands for a port this test already holds open, so the command cannot open it.
    QTest::newRow("busy port") << QStringList{"identify", "--port", "%busy"} << 3 << "cannot open port";
    QTest::newRow("not a data-set file") << QStringList{"read", "all", "--port", "%p", "--db", "%d/notes.db"} << 4 << "is not a data-set file";
    QTest::newRow("other program's database") << QStringList{"diff", "all", "--port", "%p", "--db", "%d/other.db"} << 4 << "none of the tables";
    QTest::newRow("read-only file") << QStringList{"read", "all", "--port", "%p", "--db", "%d/readonly.db"} << 4 << "is read-only";
    QTest::newRow("locked file") << QStringList{"read", "all", "--port", "%p", "--db", "%d/locked.db"} << 4 << "is locked by another program";
    QTest::newRow("write from a missing file") << QStringList{"write", "all", "--port", "%p", "--db", "%d/missing.db", "--yes"} << 4 << "no such file";
    // huge.db gives activity 5 a Waittime of 7000, which its register cannot hold.
    QTest::newRow("value the instrument cannot hold") << QStringList{"write", "all", "--port", "%p", "--db", "%d/huge.db", "--yes"} << 4 << "huge.db: ";
    QTest::newRow("malformed JSON") << QStringList{"import", "--db", "%d/x.db", "--from", "%d/broken.json"} << 4 << "broken.json:3: not valid JSON";
    QTest::newRow("JSON of something else") << QStringList{"import", "--db", "%d/x.db", "--from", "%d/other.json"} << 4 << "not a Mixora data set";
    QTest::newRow("CSV wrong columns") << QStringList{"import", "--db", "%d/x.db", "--from", "%d/csv-columns"} << 4 << "Activity.csv:1: the columns must be";
    QTest::newRow("CSV bad number") << QStringList{"import", "--db", "%d/x.db", "--from", "%d/csv-number"} << 4 << "Recipes.csv:2: recipe 1, Setpoint_1:";
    // 21 steps is one more than the 20 step pairs the Recipes header has.
    QTest::newRow("CSV value out of range") << QStringList{"import", "--db", "%d/x.db", "--from", "%d/csv-range"} << 4 << "Recipes.csv:2: recipe 1, Passi: '21' is out of range";
    // The name has 15 letters, one more than the 14 the message names.
    QTest::newRow("CSV text too long") << QStringList{"import", "--db", "%d/x.db", "--from", "%d/csv-long"} << 4 << "Recipes.csv:2: recipe 1, Nome: 'ABCDEFGHIJKLMNO' is longer than 14";
    QTest::newRow("CSV character not carried") << QStringList{"import", "--db", "%d/x.db", "--from", "%d/csv-char"} << 4 << "Recipes.csv:3: recipe 2, Nome: 'PANE \u03a9' holds characters the instrument cannot carry";
    QTest::newRow("identify of two ports") << QStringList{"identify", "--port", "%p", "--port", "%s"} << 2 << "identify takes one --port";
    QTest::newRow("one port twice") << QStringList{"read", "all", "--port", "%p", "--port", "%p", "--db", "%d/line"} << 2 << "a port is given twice";
    QTest::newRow("write to a line without --yes")
        << QStringList{"write", "all", "--port", "%p", "--port", "%s", "--db", "%d"} << 2 << "write to a line of instruments needs --yes";
    // Devices of the same name in different folders would both map to ttyS0.db in the line folder.
    QTest::newRow("two ports, one file name")
        << QStringList{"read", "all", "--port", "%d/a/ttyS0", "--port", "%d/b/ttyS0", "--db", "%d/line"} << 2 << "would share the file ttyS0.db";
    // A line of ports needs a folder for --db, and the backup is a file.
    QTest::newRow("a line into a file") << QStringList{"diff", "all", "--port", "%p", "--port", "%s", "--db", "%b"} << 4 << "is not a folder";
    QTest::newRow("CSV id twice") << QStringList{"import", "--db", "%d/x.db", "--from", "%d/csv-twice"} << 4 << "Recipes.csv:3: recipe 1 comes twice";
    QTest::newRow("CSV id with a leading zero") << QStringList{"import", "--db", "%d/x.db", "--from", "%d/csv-zero"} << 4
                                                << "Recipes.csv:3: recipe 01, id: '01' is not a plain whole number";
    QTest::newRow("JSON id with a leading zero") << QStringList{"import", "--db", "%d/x.db", "--from", "%d/json-zero.json"} << 4
                                                 << "json-zero.json: Recipes[1]: recipe 01, id: '01' is not a plain whole number";
    // /dev/zero never ends, so it must be refused before any reading as not a regular file.
    QTest::newRow("import from a device") << QStringList{"import", "--db", "%d/x.db", "--from", "/dev/zero"} << 4
                                          << "/dev/zero: not a regular file";
    QTest::newRow("JSON unknown table") << QStringList{"import", "--db", "%d/x.db", "--from", "%d/json-table.json"} << 4
                                        << "json-table.json: \"Invoices\" is not a table of a data set";
    QTest::newRow("JSON unknown key") << QStringList{"import", "--db", "%d/x.db", "--from", "%d/json-key.json"} << 4
                                      << "json-key.json: Recipes[0]: table Recipes has no column \"Colour\"";
    // 40 lies outside the 12 activities the JSON holds.
    QTest::newRow("step naming an activity not imported")
        << QStringList{"import", "--db", "%d/x.db", "--from", "%d/json-step.json"} << 4
        << "json-step.json: recipe 1, Activity_1: activity 40 is not among the activities imported";
}

void TestCli::bad_input() {
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, message);

    // Static locals keep the silent simulator, the busy one and the held port alive across all
    // rows. They are started on the first row only and end when the program exits.
    static SimProcess silent;
    static QString silent_port;
    if (silent_port.isEmpty()) silent_port = silent.start({QStringLiteral("--silent")});
    static SimProcess busy_sim;
    static QString busy_port;
    // This holder keeps the busy simulator's port open so the command's own open fails.
    static QSerialPort holder;
    if (busy_port.isEmpty()) {
        busy_port = busy_sim.start({QStringLiteral("--no-pacing")});
        holder.setPortName(busy_port);
        QVERIFY(holder.open(QIODevice::ReadWrite));
    }
    static bool files_made = false;
    // The input files are made once, on the first row; later rows reuse them.
    if (!files_made) {
        files_made = true;
        QFile notes(path("notes.db"));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("shopping list: flour, water, salt\n");
        notes.close();
        QVERIFY(sql(path("other.db"), "CREATE TABLE invoices (id INTEGER);"));
        QVERIFY(QFile::copy(backup_, path("readonly.db")));
        // Owner and group may only read the file, so the command finds it read-only.
        QVERIFY(QFile::setPermissions(path("readonly.db"), QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        QVERIFY(QFile::copy(backup_, path("locked.db")));
        QVERIFY(QFile::copy(backup_, path("huge.db")));
        QVERIFY(sql(path("huge.db"), "UPDATE Activity SET Waittime = 7000 WHERE id = 5;"));
        // Parent folders are created so that each CSV input can sit in a folder of its own; import
        // reads one folder per data set.
        const auto write = [this](const QString& name, const QByteArray& text) {
            QDir().mkpath(QFileInfo(path(name)).absolutePath());
            QFile f(path(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(text);
        };
        write("broken.json", "{\n  \"format\": \"mixora-data-set\",\n  \"version\": 1,,\n}\n");
        write("other.json", "{\"invoices\": []}\n");
        write("csv-columns/Activity.csv", "id,Name\n1,FARINA\n");
        // Recipes header: id, Nome, Passi, then Activity_k and Setpoint_k for k from 1 to 20.
        QByteArray header = "id,Nome,Passi";
        for (int k = 1; k <= 20; ++k) header += QStringLiteral(",Activity_%1,Setpoint_%1").arg(k).toUtf8();
        // Each row gets the given id, name and step count; every step names activity 1, and only
        // step 1 carries the given setpoint, the rest 0.
        const auto recipe = [](const QByteArray& id, const QByteArray& name, const QByteArray& steps, const QByteArray& setpoint) {
            QByteArray row = id + "," + name + "," + steps;
            for (int k = 1; k <= 20; ++k) row += ",1," + (k == 1 ? setpoint : QByteArray("0"));
            return row + "\n";
        };
        write("csv-number/Recipes.csv", header + "\n" + recipe("1", "PANE", "1", "1.2.3"));
        write("csv-range/Recipes.csv", header + "\n" + recipe("1", "PANE", "21", "1.5"));
        write("csv-long/Recipes.csv", header + "\n" + recipe("1", "ABCDEFGHIJKLMNO", "1", "1.5"));
        write("csv-char/Recipes.csv", header + "\n" + recipe("1", "PANE", "1", "1.5") + recipe("2", "PANE \xce\xa9", "1", "1"));
        write("csv-twice/Recipes.csv", header + "\n" + recipe("1", "PANE", "1", "1.5") + recipe("1", "PIZZA", "1", "1"));
        write("csv-zero/Recipes.csv", header + "\n" + recipe("1", "PANE", "1", "1.5") + recipe("01", "PIZZA", "1", "1"));
        // The backup as JSON, spoilt in one place each.
        const QJsonObject json = exported_json();
        // Each spoilt file starts from a fresh copy of the exported backup and changes one thing,
        // so each row checks exactly one fault.
        const auto spoilt = [&](const QString& name, const std::function<void(QJsonObject&)>& change) {
            QJsonObject o = json;
            change(o);
            write(name, QJsonDocument(o).toJson());
        };
        // Qt's JSON values are copies, so the changed row is written back into the array and the
        // array into the object.
        const auto in_recipe = [](QJsonObject& o, int r, const QString& key, const QJsonValue& v) {
            QJsonArray recipes = o["Recipes"].toArray();
            QJsonObject row = recipes[r].toObject();
            row[key] = v;
            recipes[r] = row;
            o["Recipes"] = recipes;
        };
        // Index 1 is the second recipe; its id becomes the text 01.
        spoilt("json-zero.json", [&](QJsonObject& o) { in_recipe(o, 1, "id", "01"); });
        spoilt("json-table.json", [&](QJsonObject& o) { o["Invoices"] = QJsonArray{}; });
        spoilt("json-key.json", [&](QJsonObject& o) { in_recipe(o, 0, "Colour", "red"); });
        spoilt("json-step.json", [&](QJsonObject& o) { in_recipe(o, 0, "Activity_1", "40"); });
    }

    for (QString& a : args)
        a.replace("%busy", busy_port).replace("%d", dir_.path()).replace("%p", preloaded_port_).replace("%s", silent_port).replace("%b", backup_);
    QStringList targets;
    // Every file named by --db is hashed before the command runs; one that does not exist yet
    // hashes to <absent>.
    for (int i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "--db") targets << args[i + 1];
    QHash<QString, QByteArray> before;
    for (const QString& t : targets) before[t] = digest(t);

    // Another program holds the write lock of locked.db while the command runs. Taken after the
    // digests: closing any handle of a file drops this process's locks on it.
    sqlite3* lock = nullptr;
    QCOMPARE(sqlite3_open(path("locked.db").toUtf8().constData(), &lock), SQLITE_OK);
    // BEGIN EXCLUSIVE holds locked.db's lock for as long as the command runs; it is rolled back
    // and the handle closed right after.
    QCOMPARE(sqlite3_exec(lock, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);

    const Run r = cli(args);
    sqlite3_exec(lock, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(lock);

    QVERIFY2(r.code == code, qPrintable(QStringLiteral("exit %1: %2").arg(r.code).arg(r.err)));
    const QStringList lines = r.err.split(u'\n', Qt::SkipEmptyParts);
    // Only the first error line is checked, and it must start with the program's prefix.
    QVERIFY2(!lines.isEmpty() && lines.first().contains(message), qPrintable(r.err));
    QVERIFY2(lines.first().startsWith("mixora-cli: "), qPrintable(r.err));
    for (const QString& t : targets) QCOMPARE(digest(t), before[t]); // nothing written
}

void TestCli::write_refused_before_sending_data() {
    // How the backup is spoilt ("" for a 0-byte file, "damage" for pages overwritten), the
    // instrument's options, what is written, and the exit code with part of the first message.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("sim_args");
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("damaged pages") << "damage" << QStringList{} << "all" << 4 << "is damaged";
    // A 0-byte file and a file whose three tables are emptied both count as holding nothing.
    QTest::newRow("0-byte file") << "" << QStringList{} << "all" << 4 << "holds no activities, recipes, parameters";
    QTest::newRow("three empty tables") << "DELETE FROM Activity; DELETE FROM Recipes; DELETE FROM Parameters;" << QStringList{}
                                        << "all" << 4 << "holds no activities, recipes, parameters";
    // --allow-empty is a command option, not a simulator option; write_refused_before_sending
    // moves it from sim_args into the command's arguments.
    QTest::newRow("empty with --allow-empty, parameters too") << "DELETE FROM Parameters;" << QStringList{"--allow-empty"}
                                                             << "all" << 4 << "parameters cannot be emptied";
    QTest::newRow("more recipes than the capacity") << "INSERT INTO Recipes SELECT id + 100, Nome, Passi, Activity_1, Setpoint_1,"
                                                       " Activity_2, Setpoint_2, Activity_3, Setpoint_3, Activity_4, Setpoint_4,"
                                                       " Activity_5, Setpoint_5, Activity_6, Setpoint_6, Activity_7, Setpoint_7,"
                                                       " Activity_8, Setpoint_8, Activity_9, Setpoint_9, Activity_10, Setpoint_10,"
                                                       " Activity_11, Setpoint_11, Activity_12, Setpoint_12, Activity_13, Setpoint_13,"
                                                       " Activity_14, Setpoint_14, Activity_15, Setpoint_15, Activity_16, Setpoint_16,"
                                                       " Activity_17, Setpoint_17, Activity_18, Setpoint_18, Activity_19, Setpoint_19,"
                                                       " Activity_20, Setpoint_20 FROM Recipes;"
                                                       "INSERT INTO Recipes SELECT id + 5, Nome, Passi, Activity_1, Setpoint_1,"
                                                       " Activity_2, Setpoint_2, Activity_3, Setpoint_3, Activity_4, Setpoint_4,"
                                                       " Activity_5, Setpoint_5, Activity_6, Setpoint_6, Activity_7, Setpoint_7,"
                                                       " Activity_8, Setpoint_8, Activity_9, Setpoint_9, Activity_10, Setpoint_10,"
                                                       " Activity_11, Setpoint_11, Activity_12, Setpoint_12, Activity_13, Setpoint_13,"
                                                       " Activity_14, Setpoint_14, Activity_15, Setpoint_15, Activity_16, Setpoint_16,"
                                                       " Activity_17, Setpoint_17, Activity_18, Setpoint_18, Activity_19, Setpoint_19,"
                                                       " Activity_20, Setpoint_20 FROM Recipes WHERE id <= 95;"
                                                    << QStringList{"--recipe-capacity", "100"} << "recipes" << 4
                                                    << "105 recipes, the instrument holds 100";
    // The instrument has two decimals, so 12.345 has one too many; the message names recipe 2,
    // step 1.
    QTest::newRow("more decimals than the file may") << "UPDATE Recipes SET Setpoint_1 = '12.345' WHERE id = 2;" << QStringList{}
                                                     << "all" << 4 << "Recipe 2, step 1: '12.345' has 3 decimals, the instrument has 2";
    QTest::newRow("instrument of 0 decimals") << "" << QStringList{"--decimals", "0"} << "recipes" << 4 << "decimals, the instrument has 0";
    QTest::newRow("name cut") << "UPDATE Activity SET Name = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ' WHERE id = 3;" << QStringList{}
                              << "activities" << 4 << "is longer than 14 characters";
    QTest::newRow("name outside the code page") << "UPDATE Recipes SET Nome = 'PANE \u03a9' WHERE id = 1;" << QStringList{}
                                                << "recipes" << 4 << "recipe 1, Nome: 'PANE \u03a9' holds characters the instrument cannot carry";
    // char(0) puts a NUL inside the name, so only the part before it is matched.
    QTest::newRow("NUL in a name") << "UPDATE Activity SET Name = 'FA' || char(0) || 'RINA' WHERE id = 1;" << QStringList{}
                                   << "activities" << 4 << "activity 1, Name: 'FA";
    // Only activities 0 to 12 exist, so 99 is refused.
    QTest::newRow("step naming activity 99") << "UPDATE Recipes SET Activity_2 = 99 WHERE id = 3;" << QStringList{} << "recipes" << 4
                                             << "recipe 3, Activity_2: activity 99 does not exist (0 to 12)";
    QTest::newRow("value outside its register") << "UPDATE Activity SET Waittime = 7000 WHERE id = 5;" << QStringList{}
                                                << "activities" << 4 << "7000";
}

void TestCli::write_refused_before_sending() {
    QFETCH(QString, change);
    QFETCH(QStringList, sim_args);
    QFETCH(QString, what);
    QFETCH(int, code);
    QFETCH(QString, message);
    // The file name comes from the row tag with spaces turned into dashes; for example, "0-byte
    // file" gives refused-0-byte-file.db.
    const QString file = path(QStringLiteral("refused-%1.db").arg(QTest::currentDataTag()).replace(u' ', u'-'));
    QFile::remove(file);
    // Opening write-only and closing at once leaves a file of 0 bytes.
    if (QTest::currentDataTag() == QLatin1String("0-byte file")) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
    } else {
        QVERIFY(QFile::copy(backup_, file));
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (change == QLatin1String("damage")) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // The file needs at least three 4096-byte blocks: bytes 4096 to 12287 are overwritten
            // with one repeated value, and the first block stays intact.
            QVERIFY(f.size() >= 3 * 4096);
            f.seek(4096);
            f.write(QByteArray(2 * 4096, '\x5a'));
        } else if (!change.isEmpty()) {
            QVERIFY(sql(file, change));
        }
    }
    const QByteArray before = digest(file);
    QStringList args{"write", what, "--port", "", "--db", file, "--yes"};
    // removeAll returns how many entries it took out, so the option moves over only when the row
    // listed it.
    if (sim_args.removeAll("--allow-empty") > 0) args << "--allow-empty";
    SimProcess sim;
    // --verbose makes the simulator log every frame it received, which the check below searches.
    args[3] = start_sim(sim, 5, 4, sim_args + QStringList{"--no-pacing", "--verbose"});
    QVERIFY(!args[3].isEmpty());

    const Run r = cli(args);
    QVERIFY2(r.code == code, qPrintable(QStringLiteral("exit %1: %2").arg(r.code).arg(r.err)));
    const QString first = r.err.split(u'\n', Qt::SkipEmptyParts).value(0);
    QVERIFY2(first.startsWith("mixora-cli: ") && first.contains(message), qPrintable(r.err));
    // Stopping first lets log() collect everything the simulator wrote before it exited.
    sim.stop();
    const QString log = sim.log();
    QVERIFY2(!log.contains("rx 01 10"), qPrintable(log)); // nothing was written to the instrument
    QCOMPARE(digest(file), before);
}

void TestCli::older_layout_written_as_it_is() {
    // The backup as an older layout kept it: no input functions, texts or consent columns.
    const QString file = path("older-layout.db");
    QFile::remove(file);
    QVERIFY(QFile::copy(backup_, file));
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QString drop;
    // Fifteen columns are dropped, each with its own ALTER TABLE statement; they run in one exec
    // together with the history drop and the update.
    for (const char* c : {"Consenso_Dos", "Header_1", "Header_2", "Header_3", "CodName_1", "CodName_2", "CodName_3", "CodName_4",
                          "CodName_5", "Code_1", "Code_2", "Code_3", "Code_4", "Code_5", "In_Consenso"})
        drop += QStringLiteral("ALTER TABLE Parameters DROP COLUMN %1;").arg(QLatin1String(c));
    // An older layout comes from a program that kept no history.
    drop += QStringLiteral("DROP TABLE IF EXISTS History; DROP TABLE IF EXISTS HistorySave;");
    // Cont_Zero is set to 2.5 so that the write carries a value the read-back must show.
    QVERIFY(sql(file, drop + "UPDATE Parameters SET Cont_Zero = '2.5';"));
    const QByteArray before = digest(file);

    SimProcess sim;
    const QString port = start_sim(sim, 5, 4, {QStringLiteral("--no-pacing")});
    Run r = cli({"write", "all", "--port", port, "--db", file, "--yes"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // The command must name the columns it leaves on the instrument, from Header_1 to Code_5.
    QVERIFY2(r.err.contains("left on the instrument as they are") && r.err.contains("Header_1") && r.err.contains("Code_5"),
             qPrintable(r.err));
    // The source file as it was, to the byte: no migration, and no history added to a file that
    // keeps none.
    QCOMPARE(digest(file), before);

    // The texts the file lacks are the instrument's own; what the file holds was written.
    const QString readback = path("older-layout-readback.db");
    QFile::remove(readback);
    // Only the parameters are read back, into a new file.
    r = cli({"read", "parameters", "--port", port, "--db", readback});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QString parameters = rows(readback, "Parameters").value(0);
    // The header and code-name texts are still those of the instrument's image, while 2.50 is the
    // value written from the file, shown with two decimals.
    QVERIFY2(parameters.contains("DITTA ROSSI") && parameters.contains("FARINA 00") && parameters.contains("|3:2.50|"),
             qPrintable(parameters));
}

QJsonObject TestCli::exported_json() {
    // If the export fails, its empty output parses to an empty object.
    const Run r = cli({"export", "--db", backup_});
    return QJsonDocument::fromJson(r.out.toUtf8()).object();
}

void TestCli::json_numbers_by_shortest_text() {
    // Numbers as a JSON writer gives them: each kept as the decimal it shows.
    QJsonObject o = exported_json();
    QJsonArray recipes = o["Recipes"].toArray();
    QVERIFY(!recipes.isEmpty());
    QJsonObject row = recipes[0].toObject();
    // 59.3 and 0.29 have no exact binary form, so the import must store the decimal texts they
    // show, not longer expansions.
    row["Setpoint_1"] = 59.3;
    row["Setpoint_2"] = 0.29;
    row["Passi"] = 4;
    recipes[0] = row;
    o["Recipes"] = recipes;
    const QString from = path("numbers.json");
    QFile f(from);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QJsonDocument(o).toJson());
    f.close();
    const QString db = path("numbers.db");
    QFile::remove(db);
    const Run r = cli({"import", "--db", db, "--from", from});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QString first = rows(db, "Recipes").value(0);
    // Passi, given as the number 4, must be stored with a type code other than that of the
    // setpoints.
    for (const char* kept : {"|1:4|", "|3:59.3|", "|3:0.29|"}) QVERIFY2(first.contains(QLatin1String(kept)), qPrintable(first));
}

void TestCli::late_replies_data() {
    // Which reply a relay keeps back past the repetition of its request, while later requests
    // are answered: a select or a read, of an activity, a recipe header or a step, or texts.
    QTest::addColumn<QString>("fault");
    // Each row passes hold@n to the simulator; the numbers spread the held reply over different
    // points of the read.
    for (int n : {7, 30, 61, 98, 139, 180, 227, 262, 301})
        QTest::newRow(qPrintable(QStringLiteral("reply %1 late").arg(n))) << QStringLiteral("hold@%1").arg(n);
}

void TestCli::late_replies() {
    QFETCH(QString, fault);
    // Paced, and long enough that the late reply arrives among the requests that follow.
    if (late_reference_.isEmpty()) {
        SimProcess clean;
        const QString port = start_sim(clean, 20, 10);
        QVERIFY(!port.isEmpty());
        late_reference_ = path("late-reference.db");
        const Run r = cli({"read", "all", "--port", port, "--db", late_reference_});
        QVERIFY2(r.code == 0, qPrintable(r.err));
    }
    SimProcess sim;
    const QString port = start_sim(sim, 20, 10, {"--verbose", "--fault", fault});
    QVERIFY(!port.isEmpty());
    // mid(5) drops the hold@ prefix; for example, hold@61 gives late-61.db.
    const QString file = path("late-" + fault.mid(5) + ".db");
    QFile::remove(file);
    QVERIFY(QFile::copy(backup_, file));
    const QByteArray before = digest(file);
    const Run r = cli({"read", "all", "--port", port, "--db", file});
    sim.stop();
    // The log must show that the reply was held; otherwise the row would not exercise a late
    // reply.
    QVERIFY2(sim.log().contains("tx held"), "the late reply came after the read");
    // The line records which outcome the row reached, since either is allowed.
    qInfo("%s", r.code == 0 ? "saved" : "failed");
    if (r.code != 0) {
        // Failing is allowed; saving anything else than the instrument's data is not.
        QVERIFY2(r.err.contains("left as it was"), qPrintable(r.err));
        QCOMPARE(digest(file), before);
        return;
    }
    // A successful read must equal the clean reference table by table, so no late reply was taken
    // as the answer to a later request.
    for (const char* table : {"Activity", "Recipes", "Parameters"}) QCOMPARE(rows(file, table), rows(late_reference_, table));
}

QTEST_GUILESS_MAIN(TestCli)
#include "test_cli.moc"
