// Backups that restore exactly: an instrument holding values the program has no name for (each
// kind of choice past its list, 0xFFFF, empty entries of a list), bytes without a glyph, negative
// weights and a step with no activity, taken through every path to a second instrument (mixora-cli
// read and write, export and import, the window's read, "Salva DB", reload and write, with list
// edits in between), and both instruments' registers compared one by one through qzr-sim's dump.

#include "activity_list_editing.h"
#include "cli_run.h"
#include "file_commands.h"
#include "instrument_commands.h"
#include "instrument_controller.h"
#include "instrument_link.h"
#include "sim_process.h"
#include "store_support.h"
#include "transfers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <QtTest>

using namespace mixora;
using namespace mixora::testing;

namespace {

// Activity registers from 258 on: type, preset, fly, tolerance (two each), wait, timeout, fast and
// slow output, their logics, input, spill on and off, correction, re-hook, slow output 2.
QJsonArray activity_registers(int type, int preset_high, int preset_low, int fast_logic, int slow_logic,
                              int rehook) {
    return {type, preset_high, preset_low, 0, 25, 0,  5, 10,     300, 1,
            2,    fast_logic,  slow_logic, 4, 15, 20, 5, rehook, 3};
}

// The odd instrument. Activity 1 is plain and used by no recipe (it can be deleted); the others
// hold what the program has no name for.
QJsonObject odd_memory(int variant, int release) {
    // Variant 15 has the short layout: the program reads registers 258 to 273 only.
    const auto activity = [variant](int type, int preset_high, int preset_low, int fast_logic, int slow_logic,
                                    int rehook) {
        QJsonArray r = activity_registers(type, preset_high, preset_low, fast_logic, slow_logic, rehook);
        while (variant == 15 && r.size() > 16)
            r.removeLast();
        return r;
    };
    const QJsonArray activities{
        QJsonObject{{"number", 1}, {"name", "SPARE"}, {"registers", activity(1, 0, 100, 0, 1, 1)}},
        // type 12, output logics 5 and 0xFFFF, re-hook 7, a negative preset (-1.50), bytes without a glyph
        QJsonObject{{"number", 2},
                    {"name", QStringLiteral("A\u0081B\u008D")},
                    {"registers", activity(12, 0xFFFF, 0xFF6A, 5, 0xFFFF, 7)}},
        // type 9 (one past the list; on variant 15 an empty entry), logic 2, re-hook 2
        QJsonObject{{"number", 3},
                    {"name", QStringLiteral("ZZ\u009D")},
                    {"registers", activity(variant == 15 ? 7 : 9, 0, 1000, 2, 1, 2)}},
        // type 200 (on variant 15: 8, an empty entry)
        QJsonObject{{"number", 4},
                    {"name", "NORMAL"},
                    {"registers", activity(variant == 15 ? 8 : 200, 0, 1000, 0, 1, 1)}},
    };
    const QJsonArray recipes{
        QJsonObject{{"number", 1},
                    {"name", QStringLiteral("R\u0081\u008F")},
                    {"steps", QJsonArray{QJsonObject{{"activity", 0}, {"setpoint", -125}},
                                         QJsonObject{{"activity", 4}, {"setpoint", 1500}}}}},
        QJsonObject{{"number", 2},
                    {"name", "PANE"},
                    {"steps", QJsonArray{QJsonObject{{"activity", 2}, {"setpoint", -100000}}}}},
    };
    // 108 and 109 (dosing and correction modes) at 7, the timer mode at 15, the dosing consent at
    // 2, the switches and three input functions at 0xFFFF, a negative weight at 100.
    QJsonArray main{0xFFFF, 0xFF6A, 2000, 25, 30, 40, 50, 1,  7,  7, 0, 10000,
                    0,      20000,  1,    2,  3,  4,  5,  15, 15, 2, 1};
    while (variant == 15 && main.size() > 20)
        main.removeLast(); // its block is 100 to 119
    QJsonObject memory{{"variant", variant},
                       {"release", release},
                       {"decimals", 2},
                       {"recipe_capacity", 1000},
                       {"parameters", QJsonObject{{"main", main},
                                                  {"switches", QJsonArray{0xFFFF, 0xFFFF}},
                                                  {"inputs", QJsonArray{0xFFFF, 1, 0xFFFF, 3, 4, 0xFFFF}}}},
                       {"activity_count", activities.size()},
                       {"activities", activities},
                       {"recipe_count", recipes.size()},
                       {"recipes", recipes}};
    if (variant == 15) return memory; // texts only where the program reads them
    memory["headers"] = QJsonArray{QStringLiteral("H\u0090X"), "", ""};
    memory["code_names"] = QJsonArray{QStringLiteral("C\u0081"), "", "", "", ""};
    memory["codes"] = QJsonArray{"8001"};
    return memory;
}

// What a restore must reproduce: every register the program reads and writes (the apply command
// of the parameters is a command, not data).
QJsonObject data_of(QJsonObject memory) {
    memory.remove(QStringLiteral("parameters_applied"));
    return memory;
}

// The first part of `a` and `b` that differs, for the failure message; empty when none does.
QString first_difference(const QJsonObject& a, const QJsonObject& b) {
    for (const QString& key : a.keys() + b.keys())
        if (a.value(key) != b.value(key))
            return key + QStringLiteral(": ") +
                   QString::fromUtf8(QJsonDocument(QJsonArray{a.value(key)}).toJson(QJsonDocument::Compact)) +
                   QStringLiteral(" vs ") +
                   QString::fromUtf8(QJsonDocument(QJsonArray{b.value(key)}).toJson(QJsonDocument::Compact));
    return {};
}

LinkTiming short_timing() {
    LinkTiming t;
    // Room for a loaded machine: nothing here waits for a time-out on purpose.
    t.timeout_base_ms = 1000;
    t.attempt_ms = 1000;
    t.wait_ms = 4000;
    t.link_check_ms = 100000;
    t.recovery_ms = 100000;
    t.port_poll_ms = 100000;
    return t;
}

// One simulated instrument with its dump file.
struct Instrument {
    SimProcess sim;
    QString port, dump_path;

    bool start(const QString& dir, const QString& name, const QJsonObject& memory) {
        const QString load = dir + u'/' + name + QStringLiteral("-memory.json");
        QFile f(load);
        if (!f.open(QIODevice::WriteOnly)) return false;
        f.write(QJsonDocument(memory).toJson());
        f.close();
        dump_path = dir + u'/' + name + QStringLiteral("-dump.json");
        port = dir + u'/' + name;
        if (sim.start({"--link", port, "--no-pacing", "--load", load, "--dump", dump_path}).isEmpty()) return false;
        // The link may come a moment after the device is printed.
        QElapsedTimer timer;
        timer.start();
        while (!QFileInfo::exists(port) && timer.elapsed() < 3000) QTest::qWait(10);
        return QFileInfo::exists(port);
    }
    QJsonObject dump() {
        QFile::remove(dump_path);
        sim.signal(SIGUSR1);
        QElapsedTimer timer;
        timer.start();
        while (!QFile::exists(dump_path) && timer.elapsed() < 3000)
            QTest::qWait(10);
        QTest::qWait(50);
        QFile f(dump_path);
        if (!f.open(QIODevice::ReadOnly)) return {};
        return data_of(QJsonDocument::fromJson(f.readAll()).object());
    }
};

// An instrument with nothing stored, of the same generation.
QJsonObject empty_memory(const QJsonObject& odd) {
    return {
        {"variant", odd["variant"]}, {"release", odd["release"]}, {"decimals", 2}, {"recipe_capacity", 1000}};
}

// The window's side: a working copy with its link, as TForm1 holds them.
struct Window {
    std::unique_ptr<InstrumentLink> link;
    std::unique_ptr<InstrumentController> controller;
    std::unique_ptr<Transfers> t;

    bool connect(Workspace& ws, Database& db, RecordingFront& front, const QString& port,
                 const QString& variant, int release) {
        qputenv(kPortsVariable, port.toLocal8Bit());
        link = std::make_unique<InstrumentLink>(ws.ident, short_timing());
        controller = std::make_unique<InstrumentController>(ws, db, *link, front);
        link->cercacom();
        link->check_saved_port(port);
        link->modbus().start_thread();
        if (!link->impostacom() || !link->probe().ok()) return false;
        identify(ws, variant, release);
        t = std::make_unique<Transfers>(db, ws, *link, front);
        link->link_check();
        return ws.instrument_buttons_enabled();
    }
    ~Window() {
        t.reset();
        controller.reset();
        link.reset();
    }
};

} // namespace

class TestRawValues : public QObject, public StoreFixture {
    Q_OBJECT
private slots:
    void backup_and_restore_keep_every_register_data();
    void backup_and_restore_keep_every_register();
    void window_keeps_them_through_save_reload_and_list_edits_data();
    void window_keeps_them_through_save_reload_and_list_edits();
};

void TestRawValues::backup_and_restore_keep_every_register_data() {
    QTest::addColumn<int>("variant");
    QTest::addColumn<int>("release");
    QTest::addColumn<QString>("path");
    for (const char* path : {"read, write", "export json, import, write", "export csv, import, write"})
        QTest::newRow(path) << 7 << 20 << QString::fromLatin1(path);
    QTest::newRow("variant 15: read, write") << 15 << 30 << QStringLiteral("read, write");
}

void TestRawValues::backup_and_restore_keep_every_register() {
    QFETCH(int, variant);
    QFETCH(int, release);
    QFETCH(QString, path);
    QVERIFY(reset_fixture());
    const QString dir = dir_->path();
    const QJsonObject odd = odd_memory(variant, release);
    Instrument source, target;
    QVERIFY(source.start(dir, QStringLiteral("source"), odd));
    QVERIFY(target.start(dir, QStringLiteral("target"), empty_memory(odd)));
    const QJsonObject before = source.dump();

    const QString backup = dir + QStringLiteral("/backup.db");
    Run r = cli({"read", "all", "--port", source.port, "--db", backup});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // Told once, with how many and which items.
    QCOMPARE(r.err.count(QStringLiteral("values without a name")), 1);
    // Variant 15 has the short layout: no re-hook, no dosing consent.
    const bool short_layout = variant == 15;
    const QString told = short_layout
                             ? QStringLiteral("Activity 2 (Activity, Fast Logic, Slow Logic)")
                             : QStringLiteral("Activity 2 (Activity, Fast Logic, Slow Logic, Re-hook)");
    QVERIFY2(r.err.contains(told), qPrintable(r.err));
    QString restore = backup;
    if (path.startsWith(QLatin1String("export"))) {
        const bool csv = path.contains(QLatin1String("csv"));
        const QString exported = dir + (csv ? QStringLiteral("/csv") : QStringLiteral("/backup.json"));
        r = cli({"export", "--db", backup, "--format", csv ? "csv" : "json", "--out", exported});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        restore = dir + QStringLiteral("/imported.db");
        r = cli({"import", "--db", restore, "--from", exported});
        QVERIFY2(r.code == 0, qPrintable(r.err));
    }
    r = cli({"write", "all", "--port", target.port, "--db", restore, "--yes"});
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    const QJsonObject after = target.dump();
    QVERIFY2(after == before, qPrintable(first_difference(before, after)));

    for (const Instrument* i : {&source, &target}) {
        r = cli({"diff", "all", "--port", i->port, "--db", restore});
        QCOMPARE(r.out, QStringLiteral("no differences\n"));
        QCOMPARE(r.code, 0);
    }
    // A file that lost the kept values (as another program may write it) differs in each of them.
    QVERIFY(sql_exec(restore, QStringLiteral("DROP TABLE RawValues;")));
    r = cli({"diff", "all", "--port", target.port, "--db", restore});
    QCOMPARE(r.code, 1);
    const QString type = variant == 15 ? QStringLiteral("7") : QStringLiteral("9");
    const QString other = variant == 15 ? QStringLiteral("8") : QStringLiteral("200");
    const QString first_type =
        variant == 15 ? QStringLiteral("USCITA") : QStringLiteral("DOS.AUTO"); // stored entry 0
    for (const QString& line :
         {QStringLiteral("activity 2, Activity: file \"%1\", instrument 12 (no name)").arg(first_type),
          QStringLiteral("activity 2, out_h_state: file \"N.APERTA\", instrument 5 (no name)"),
          QStringLiteral("activity 2, out_s_state: file \"N.APERTA\", instrument 65535 (no name)"),
          QStringLiteral("activity 2, Riaggancio: file \"NO\", instrument 7 (no name)"),
          QStringLiteral("activity 3, Activity: file \"%1\", instrument %2 (no name)").arg(first_type, type),
          QStringLiteral("activity 3, out_h_state: file \"N.APERTA\", instrument 2 (no name)"),
          QStringLiteral("activity 3, Riaggancio: file \"NO\", instrument 2 (no name)"),
          QStringLiteral("activity 4, Activity: file \"%1\", instrument %2 (no name)").arg(first_type, other),
          QStringLiteral("parameters, Modo_Dos: file \"Normale\", instrument 7 (no name)"),
          QStringLiteral("parameters, Modo_Corr: file \"Fattore\", instrument 7 (no name)"),
          QStringLiteral("parameters, Modo_Timer: file \"Secondi\", instrument 15 (no name)"),
          QStringLiteral("parameters, Consenso_Dos: file \"Off\", instrument 2 (no name)"),
          QStringLiteral("parameters, Tara_inizio_Dos: file \"Off\", instrument 65535 (no name)"),
          QStringLiteral("parameters, Stampa_Dos: file \"Off\", instrument 65535 (no name)"),
          QStringLiteral("parameters, Funzione_In1: file \"0\", instrument 65535 (no name)"),
          QStringLiteral("parameters, Funzione_In3: file \"0\", instrument 65535 (no name)"),
          QStringLiteral("parameters, Funzione_In6: file \"0\", instrument 65535 (no name)")})
        if (!short_layout ||
            !(line.contains(QLatin1String("Riaggancio")) || line.contains(QLatin1String("Consenso"))))
            QVERIFY2(r.out.contains(line + u'\n'), qPrintable(line + QStringLiteral("\n---\n") + r.out));
    // A text changed in the file shows its bytes without a glyph.
    QVERIFY(sql_exec(restore, QStringLiteral("UPDATE Recipes SET Nome = 'R' WHERE id = 1;")));
    r = cli({"diff", "recipes", "--port", target.port, "--db", restore});
    QVERIFY2(r.out.contains(QStringLiteral("recipe 1, Nome: file \"R\", instrument \"R\\x81\\x8f\"")),
             qPrintable(r.out));
}

void TestRawValues::window_keeps_them_through_save_reload_and_list_edits_data() {
    QTest::addColumn<bool>("edits");
    QTest::newRow("read, Salva DB, reload, write") << false;
    QTest::newRow("delete, move, insert and cancel in between") << true;
}

void TestRawValues::window_keeps_them_through_save_reload_and_list_edits() {
    QFETCH(bool, edits);
    QVERIFY(reset_fixture());
    const QString dir = dir_->path();
    const QJsonObject odd = odd_memory(7, 20);
    Instrument source, target;
    QVERIFY(source.start(dir, QStringLiteral("source"), odd));
    QVERIFY(target.start(dir, QStringLiteral("target"), empty_memory(odd)));
    QJsonObject expected = source.dump();

    open_data_set_at_first_show(*db_, *ws_, &front_);
    {
        Window w;
        QVERIFY(w.connect(*ws_, *db_, front_, source.port, QStringLiteral("07"), 20));
        for (int page : {kPageActivities, kPageRecipes, kPageParameters}) {
            btReadClick(*w.t, page);
            // Said once in the status, never in a box.
            QVERIFY2(front_.messages.isEmpty(), qPrintable(front_.messages.join(u'|')));
            if (page != kPageRecipes)
                QVERIFY(w.t->last_transfer.unnamed.contains(QStringLiteral("senza nome")));
        }
    }
    // The bytes without a glyph are kept in the text and shown by their number.
    QCOMPARE(ws_->SG1.cell(2, COL_Name), QStringLiteral("A\u0081B\u008D"));
    QCOMPARE(ws_->SG1.data(ws_->SG1.index(1, COL_Name), Qt::DisplayRole).toString(),
             QStringLiteral("A\\x81B\\x8d"));
    QCOMPARE(ws_->List_Formula.data(ws_->List_Formula.index(0), Qt::DisplayRole).toString(),
             QStringLiteral("R\\x81\\x8f"));
    QCOMPARE(ws_->SG1.cell(2, COL_Activity), QString());
    QCOMPARE(ws_->SG1.raw(2, COL_Activity), std::optional<int>(12));
    if (edits) {
        // Delete the plain activity 1, exchange the new 1 and 2, insert before 1 and cancel it: the
        // kept values follow their activities, the recipe steps their numbers.
        ws_->SG1.select_rows(1, 1);
        activity_CancellaClick(*db_, *ws_, front_);
        ws_->SG1.select_rows(1, 1);
        activity_SpostaGiuClick(*db_, *ws_, front_);
        ws_->SG1.select_rows(1, 1);
        activity_InserisciClick(*db_, *ws_, front_);
        QVERIFY(!ws_->SG1.raw(1, COL_Activity)); // a new activity has none
        QVERIFY(undo_activity_insert(*db_, *ws_, front_, 1));
        QVERIFY2(front_.messages.isEmpty(), qPrintable(front_.messages.join(u'|')));
        // Expected on the target: old 3, old 2, old 4 as 1, 2, 3.
        const int from[] = {3, 2, 4};
        QJsonArray moved;
        const QJsonArray old = expected["activities"].toArray();
        for (int n = 1; n <= 3; ++n) {
            QJsonObject a = old[from[n - 1] - 1].toObject();
            a["number"] = n;
            moved.append(a);
        }
        expected["activities"] = moved;
        expected["activity_count"] = 3;
        const QMap<int, int> renumbered{{0, 0}, {2, 2}, {3, 1}, {4, 3}};
        QJsonArray recipes = expected["recipes"].toArray();
        for (int r = 0; r < recipes.size(); ++r) {
            QJsonObject recipe = recipes[r].toObject();
            QJsonArray steps = recipe["steps"].toArray();
            for (int s = 0; s < steps.size(); ++s) {
                QJsonObject step = steps[s].toObject();
                step["activity"] = renumbered.value(step["activity"].toInt());
                steps[s] = step;
            }
            recipe["steps"] = steps;
            recipes[r] = recipe;
        }
        expected["recipes"] = recipes;
    }
    bt_dbsaveClick(*db_, *ws_, front_); // "Salva DB"
    QVERIFY(!has_unsaved_changes(*ws_));

    // Another working copy opens the file and writes it to an empty instrument.
    Workspace reloaded;
    Database db;
    RecordingFront front;
    reloaded.filename = ws_->filename;
    Window w;
    QVERIFY(w.connect(reloaded, db, front, target.port, QStringLiteral("07"), 20));
    open_data_set_at_first_show(db, reloaded, &front);
    // Equal to the file: no marks, and the kept values are back.
    const int kept = 2; // old activity 2 (its slow logic 0xFFFF), where the edits put it back
    QCOMPARE(reloaded.SG1.raw(kept, COL_out_s_state), std::optional<int>(0xFFFF));
    for (int page : {kPageActivities, kPageRecipes, kPageParameters})
        BtWriteClick(*w.t, page);
    QVERIFY2(front.messages.isEmpty(), qPrintable(front.messages.join(u'|')));
    const QJsonObject after = target.dump();
    QVERIFY2(after == expected, qPrintable(first_difference(expected, after)));

    // Read back into the reloaded copy: every field equals the file, the kept values included.
    btReadClick(*w.t, kPageActivities);
    btReadClick(*w.t, kPageParameters);
    for (int n = 1; n <= reloaded.activity_count(); ++n)
        for (int f = 1; f <= kActivityFields; ++f)
            QVERIFY2(reloaded.activity_mark(n, f) == 0, qPrintable(QStringLiteral("%1/%2").arg(n).arg(f)));
    for (int p = 1; p <= kParameterCount; ++p)
        QVERIFY2(reloaded.parameters.control(p).mark == 0, qPrintable(QString::number(p)));
    // Another instrument's lists (variant 15 has empty entries) leave a kept value as it is.
    for (const char* variant : {"15", "07"}) {
        reloaded.ident.variant = QString::fromLatin1(variant);
        reloaded.rebuild_lists();
    }
    QCOMPARE(reloaded.SG1.cell(kept, COL_Activity), QString());
    QCOMPARE(reloaded.SG1.raw(kept, COL_Activity), std::optional<int>(12));
    // A type chosen by the user replaces the kept value and is a change.
    reloaded.SG1.set_cell(kept, COL_Activity, reloaded.lists.activity_type.display_at(0));
    QVERIFY(!reloaded.SG1.raw(kept, COL_Activity));
}

QTEST_GUILESS_MAIN(TestRawValues)
#include "test_raw_values.moc"
