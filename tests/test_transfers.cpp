// Transfers and the read and write commands against qzr-sim over a pseudo-terminal: round trips
// for every generation, the encoders and decoders, failures on the line and in the data, and the
// commands' guards.

#include "database.h"
#include "file_commands.h"
#include "formats.h"
#include "instrument_commands.h"
#include "instrument_controller.h"
#include "instrument_link.h"
#include "modbus_frame.h"
#include "register_map.h"
#include "register_text.h"
#include "sim_process.h"
#include "store_support.h"
#include "texts.h"
#include "transfers.h"
#include "write_checks.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace mixora;
using namespace mixora::testing;

namespace {

LinkTiming short_timing() {
    LinkTiming t;
    t.timeout_base_ms = 300;
    t.attempt_ms = 300;
    t.wait_ms = 1200;
    t.link_check_ms = 100000; // the tests drive the link themselves
    t.recovery_ms = 100000;
    t.port_poll_ms = 100000;
    return t;
}

// Data bytes of a read reply at 250: the count register, then the block from 251.
Registers activity_reply(int count, const QString& name, QVector<uint16_t> rest, int registers) {
    Registers regs{uint16_t(count)};
    regs += pack_text(name, kNameRegisters);
    regs += rest;
    regs.resize(registers, 0);
    return regs;
}

// A decimal text at 6 decimals, for comparing values whatever the decimals they are shown with.
int64_t scaled(const QString& text) { return scale_decimal(text, 6, Rounding::TowardZero); }

Registers recipe_reply(int count, const QString& name, int steps, QVector<uint16_t> step1 = {0, 0, 0}) {
    Registers regs{uint16_t(count)};
    regs += pack_text(name, kNameRegisters);
    regs += uint16_t(steps);
    regs += step1;
    return regs;
}

} // namespace

class TestTransfers : public QObject, public StoreFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void round_trip_data();
    void round_trip();
    void encode_activity_data();
    void encode_activity();
    void unlisted_choices_go_back_as_they_came();
    void decode_bounds();
    void link_check_positions();
    void failed_read_keeps_what_was_read_data();
    void failed_read_keeps_what_was_read();
    void failed_writes_data();
    void failed_writes();
    void transfer_under_line_faults();
    void one_message_per_failure_data();
    void one_message_per_failure();
    void nothing_sent_when_a_value_does_not_fit_data();
    void nothing_sent_when_a_value_does_not_fit();
    void emptying_the_instrument_is_asked();
    void command_guards();
    void single_items();
    void stopped_halfway();

private:
    bool start(const QStringList& args);
    QJsonObject dump();
    // A memory file for qzr-sim with activities SIM1.. and recipes SIMR1.. of 4 steps.
    QString preload(int activities, int recipes);
    QStringList sim_requests(); // "fn reg item command" per request, from the verbose log

    SimProcess sim_;
    QString link_path_, dump_path_;
    std::unique_ptr<InstrumentLink> link_;
    std::unique_ptr<InstrumentController> controller_; // title, lists and buttons, as the window has them
    std::unique_ptr<Transfers> t_;
};

void TestTransfers::init() {
    QVERIFY(reset_fixture());
    link_path_ = dir_->filePath(QStringLiteral("ttySIM"));
    dump_path_ = dir_->filePath(QStringLiteral("dump.json"));
    qputenv(kPortsVariable, link_path_.toLocal8Bit());
}

void TestTransfers::cleanup() {
    t_.reset();
    controller_.reset();
    link_.reset();
    sim_.stop();
}

bool TestTransfers::start(const QStringList& args) {
    if (sim_.start(QStringList{"--link", link_path_, "--no-pacing", "--dump", dump_path_, "--verbose"} + args).isEmpty())
        return false;
    link_ = std::make_unique<InstrumentLink>(ws_->ident, short_timing());
    controller_ = std::make_unique<InstrumentController>(*ws_, *db_, *link_, front_);
    link_->cercacom();
    link_->check_saved_port(link_path_);
    link_->modbus().start_thread();
    if (!link_->impostacom() || !link_->probe().ok()) return false;
    identify(*ws_, ws_->ident.variant, ws_->ident.release);
    t_ = std::make_unique<Transfers>(*db_, *ws_, *link_, front_);
    link_->link_check(); // answered: the instrument is ready
    return ws_->instrument_buttons_enabled();
}

QJsonObject TestTransfers::dump() {
    QFile::remove(dump_path_);
    sim_.signal(SIGUSR1);
    QElapsedTimer timer;
    timer.start();
    while (!QFile::exists(dump_path_) && timer.elapsed() < 3000) QTest::qWait(10);
    QTest::qWait(50);
    QFile f(dump_path_);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

QString TestTransfers::preload(int activities, int recipes) {
    QJsonArray a, r;
    for (int n = 1; n <= activities; ++n)
        a.append(QJsonObject{{"number", n}, {"name", QStringLiteral("SIM%1").arg(n)}, {"registers", QJsonArray{1, 0, 100 * n}}});
    for (int n = 1; n <= recipes; ++n) {
        QJsonArray steps;
        for (int s = 1; s <= 4; ++s) steps.append(QJsonObject{{"activity", s}, {"setpoint", 25 * s}});
        r.append(QJsonObject{{"number", n}, {"name", QStringLiteral("SIMR%1").arg(n)}, {"steps", steps}});
    }
    const QJsonObject memory{{"activity_count", activities}, {"activities", a}, {"recipe_count", recipes}, {"recipes", r}};
    const QString path = dir_->filePath(QStringLiteral("memory.json"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write(QJsonDocument(memory).toJson());
    return path;
}

QStringList TestTransfers::sim_requests() {
    QStringList out;
    for (const QString& line : sim_.log().split(u'\n')) {
        if (!line.startsWith(QStringLiteral("qzr-sim: rx "))) continue;
        const QByteArray f = QByteArray::fromHex(line.mid(12).toLatin1().replace(' ', ""));
        if (f.size() < 8) continue;
        const int fn = uint8_t(f[1]), reg = register_at(f, 1);
        QString r = QStringLiteral("%1 %2").arg(fn).arg(reg);
        if (fn == 16 && reg == kMailbox && f.size() >= 13) r += QStringLiteral(" %1 %2").arg(register_at(f.mid(7), 1)).arg(register_at(f.mid(7), 2));
        else if (fn == 16 && f.size() >= 11 && register_at(f, 2) == 1) r += QStringLiteral(" = %1").arg(register_at(f.mid(7), 0));
        out << r;
    }
    return out;
}

void TestTransfers::round_trip_data() {
    QTest::addColumn<QStringList>("args");
    QTest::newRow("variant 15") << QStringList{"--variant", "15", "--release", "30", "--decimals", "2", "--recipe-capacity", "100"};
    QTest::newRow("07 release 1.0") << QStringList{"--variant", "7", "--release", "10", "--decimals", "2"};
    QTest::newRow("07 release 1.1") << QStringList{"--variant", "7", "--release", "11", "--decimals", "2"};
    QTest::newRow("07 release 1.6") << QStringList{"--variant", "7", "--release", "16", "--decimals", "3"};
    QTest::newRow("07 release 1.7") << QStringList{"--variant", "7", "--release", "17", "--decimals", "2"};
    QTest::newRow("07 release 2.0") << QStringList{"--variant", "7", "--release", "20", "--decimals", "2"};
}

void TestTransfers::round_trip() {
    // "Scrivi" of every page, then "Leggi" of every page into an emptied working copy: the same data.
    QFETCH(QStringList, args);
    QVERIFY(start(args));
    fill_sample(*ws_, 12, 5, 3);
    ws_->recipes.recipe_step_count[1] = 0;  // a recipe of no step
    ws_->recipes.recipe_step_count[2] = 1;
    ws_->recipes.recipe_step_count[3] = 20; // and one of every step
    ws_->recipes.recipe_step_setpoint[3][19] = -1.5;
    ws_->SG1.set_cell(4, COL_Preset, QStringLiteral("-1.5"));
    const Generation g = ws_->ident.generation();

    for (int page : {kPageActivities, kPageRecipes, kPageParameters}) BtWriteClick(*t_, page);
    QVERIFY2(front_.messages.isEmpty(), qPrintable(front_.messages.join(" | ")));
    QCOMPARE(front_.questions.size(), 3);
    QVERIFY(front_.questions[0].startsWith(QStringLiteral("ATTENZIONE: ")));

    const QVector<QStringList> rows = [&] {
        QVector<QStringList> r;
        for (int n = 1; n <= 12; ++n) r << ws_->SG1.row(n);
        return r;
    }();
    const RecipeTables recipes = ws_->recipes;
    QStringList parameters;
    for (int p = 1; p <= kParameterCount; ++p) parameters << ws_->parameters.text(p);

    // Emptied, then read back.
    ws_->SG1.set_row_count(1);
    ws_->List_Formula.clear();
    for (int r = 1; r <= 5; ++r) ws_->recipes.clear_recipe(r);
    for (int p = 1; p <= kParameterCount; ++p)
        if (parameter_def(p).control_kind == ControlKind::Combo) ws_->parameters.set_item_index(p, -1);
        else ws_->parameters.set_text(p, QString());
    for (int page : {kPageActivities, kPageRecipes, kPageParameters}) btReadClick(*t_, page);
    QVERIFY2(front_.messages.isEmpty(), qPrintable(front_.messages.join(" | ")));

    QCOMPARE(ws_->activity_count(), 12);
    const int fields = g.activity_read_registers == 24 ? 14 : g.activity_read_registers == 26 ? 16 : 17;
    for (int n = 1; n <= 12; ++n) {
        for (int f = 0; f <= fields; ++f) {
            if (f >= COL_Preset && f <= COL_Tolerance) // shown in the weight format: "1.5" comes back "1.50"
                QCOMPARE(scaled(ws_->SG1.cell(n, f)), scaled(rows[n - 1][f]));
            else
                QCOMPARE(ws_->SG1.cell(n, f), rows[n - 1][f]);
        }
        if (fields == 14) QCOMPARE(ws_->SG1.cell(n, COL_Corr_Volo), QStringLiteral("0.0"));
        if (fields < 17) QCOMPARE(ws_->SG1.cell(n, COL_out_slow_2), QStringLiteral("0"));
        QCOMPARE(ws_->activity_names[n - 1], rows[n - 1][COL_Name]);
    }
    QCOMPARE(ws_->List_Formula.count(), 5);
    for (int r = 1; r <= 5; ++r) {
        QCOMPARE(ws_->List_Formula.caption(r - 1), recipes.recipe_names[r - 1]);
        QCOMPARE(ws_->recipes.recipe_step_count[r - 1], recipes.recipe_step_count[r - 1]);
        for (int s = 0; s < recipes.recipe_step_count[r - 1]; ++s) {
            QCOMPARE(ws_->recipes.recipe_step_activity[r - 1][s], recipes.recipe_step_activity[r - 1][s]);
            QCOMPARE(ws_->recipes.recipe_step_setpoint[r - 1][s], recipes.recipe_step_setpoint[r - 1][s]);
        }
    }
    for (int p = 1; p <= kParameterCount; ++p) {
        const bool sent = p <= 16 || (p >= 18 && p <= 25) || (p == 17 && g.timer_stop_shown) ||
                          ((p == 26 || p >= 27) && g.codes_shown);
        if (!sent) continue;
        if (parameter_def(p).kind == ValueKind::Weight)
            QCOMPARE(scaled(ws_->parameters.text(p)), scaled(parameters[p - 1]));
        else
            QCOMPARE(ws_->parameters.text(p), parameters[p - 1]);
    }
    // The instrument took the parameters over after the blocks.
    QCOMPARE(dump().value("parameters_applied").toInt(), 1);
}

void TestTransfers::encode_activity_data() {
    QTest::addColumn<int>("col");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("offset");          // first register of the field in the block at 251
    QTest::addColumn<QVector<uint16_t>>("registers");
    QTest::addColumn<QString>("error");       // part of the message when it cannot be sent

    using R = QVector<uint16_t>;
    QTest::newRow("half to even down") << int(COL_Waittime) << "2.25" << 14 << R{22} << "";
    QTest::newRow("half to even up") << int(COL_Waittime) << "2.75" << 14 << R{28} << "";
    QTest::newRow("largest time") << int(COL_Waittime) << "6553.5" << 14 << R{65535} << "";
    QTest::newRow("time too long") << int(COL_Waittime) << "6553.6" << 14 << R{} << "6553.6";
    QTest::newRow("negative time") << int(COL_Timeout) << "-1.0" << 15 << R{} << "-1.0";
    QTest::newRow("comma") << int(COL_Spill_On) << "12,5" << 21 << R{} << "12,5";
    QTest::newRow("negative weight") << int(COL_Preset) << "-1.5" << 8 << R{0xFFFF, 0xFF6A} << "";
    QTest::newRow("weight beyond 32 bits") << int(COL_Fly) << "30000000" << 10 << R{} << "30000000";
    QTest::newRow("weight of many digits") << int(COL_Tolerance) << "99999999999999999999999" << 12 << R{} << "9999";
    QTest::newRow("three characters") << int(COL_Name) << "ABC" << 0 << R{0x4241, 0x0043, 0, 0, 0, 0, 0} << "";
    QTest::newRow("fourteen characters") << int(COL_Name) << "ABCDEFGHIJKLMN" << 0
                                         << R{0x4241, 0x4443, 0x4645, 0x4847, 0x4A49, 0x4C4B, 0x4E4D} << "";
    QTest::newRow("empty description") << int(COL_Name) << "" << 0 << R{} << text(T_CampoVuoto);
    QTest::newRow("type not in the list") << int(COL_Activity) << "XYZ" << 7 << R{0xFFFF} << "";
    QTest::newRow("output number") << int(COL_out_high) << "65535" << 16 << R{65535} << "";
    QTest::newRow("output number too big") << int(COL_out_high) << "65536" << 16 << R{} << "65536";
}

void TestTransfers::encode_activity() {
    QFETCH(int, col);
    QFETCH(QString, text);
    QFETCH(int, offset);
    QFETCH(QVector<uint16_t>, registers);
    QFETCH(QString, error);
    link_ = std::make_unique<InstrumentLink>(ws_->ident, short_timing());
    controller_ = std::make_unique<InstrumentController>(*ws_, *db_, *link_, front_);
    t_ = std::make_unique<Transfers>(*db_, *ws_, *link_, front_);
    ws_->ident.decimals = 2;
    fill_sample(*ws_, 3, 0, 0);
    ws_->SG1.set_cell(2, col, text);
    QString why;
    const std::optional<Registers> block = t_->encode_activity(2, &why);
    if (!error.isEmpty()) {
        QVERIFY(!block);
        QVERIFY2(why.contains(error) && why.contains(ws_->SG1.cell(0, col)), qPrintable(why));
        return;
    }
    QVERIFY2(block, qPrintable(why));
    QCOMPARE(block->size(), 26);
    QCOMPARE(block->mid(offset, registers.size()), registers);
}

void TestTransfers::unlisted_choices_go_back_as_they_came() {
    QVERIFY(start({"--variant", "7", "--release", "20"}));
    // A type index and an input function the program has no entry for.
    t_->reading_all = true;
    t_->requested_activity = 1;
    ws_->SG1.set_row_count(2);
    QVERIFY(t_->decode_activity(activity_reply(1, "MISTERO", {9, 0, 10}, 27)));
    t_->reading_all = false;
    QCOMPARE(ws_->SG1.cell(1, COL_Activity), QString());
    QString why;
    QCOMPARE(t_->encode_activity(1, &why)->at(7), uint16_t(9));
    // Picked by the user: the entry goes.
    ws_->SG1.set_cell(1, COL_Activity, ws_->lists.activity_type.display_at(2));
    QCOMPARE(t_->encode_activity(1, &why)->at(7), uint16_t(2));

    QVERIFY(t_->decode_parameter_block({0, 1, 40, 2, 3, 0xFFFF}, 3));
    QCOMPARE(ws_->parameters.item_index(22), -1);
    QCOMPARE(ws_->parameters.item_index(25), -1);
    QCOMPARE(t_->encode_parameter_block(3, &why)->mid(0, 6), (QVector<uint16_t>{0, 1, 40, 2, 3, 0xFFFF}));
}

void TestTransfers::decode_bounds() {
    link_ = std::make_unique<InstrumentLink>(ws_->ident, short_timing());
    controller_ = std::make_unique<InstrumentController>(*ws_, *db_, *link_, front_);
    t_ = std::make_unique<Transfers>(*db_, *ws_, *link_, front_);
    ws_->ident.apply_identification(0x0714, 1);
    ws_->ident.apply_decimals(2);
    ws_->apply_generation();
    fill_sample(*ws_, 15, 3, 2);

    // A single read never resizes the grid; an activity the instrument does not have changes nothing.
    t_->requested_activity = 3;
    QVERIFY(t_->decode_activity(activity_reply(12, "NUOVA", {1}, 27)));
    QCOMPARE(ws_->SG1.row_count(), 16);
    QCOMPARE(ws_->SG1.cell(3, COL_Name), QStringLiteral("NUOVA"));
    t_->requested_activity = 14;
    QVERIFY(t_->decode_activity(activity_reply(12, "NUOVA", {1}, 27)));
    QVERIFY(t_->item_missing());
    QCOMPARE(ws_->SG1.row(14), sample_activity(14));

    // A nameless activity: answered, nothing applied.
    t_->requested_activity = 2;
    const QStringList row2 = ws_->SG1.row(2);
    QVERIFY(t_->decode_activity(activity_reply(12, "", {1}, 27)));
    QVERIFY(t_->empty_name());
    QCOMPARE(ws_->SG1.row(2), row2);

    // A page read bounds the count to the tables; type index 9 has no text.
    t_->reading_all = true;
    t_->requested_activity = 1;
    QVERIFY(t_->decode_activity(activity_reply(200, "TANTE", {9}, 27)));
    QCOMPARE(t_->activity_count, kMaxActivities);
    QCOMPARE(ws_->SG1.row_count(), kMaxActivities + 1);
    QCOMPARE(ws_->SG1.cell(1, COL_Activity), QString());
    t_->reading_all = false;

    // Recipes: more than 20 steps are cut to 20; a nameless header changes nothing, not even
    // the list; a recipe the list does not have is not appended by a single read.
    t_->requested_recipe = 2;
    const auto before = ws_->recipes.recipe_step_activity[1];
    QVERIFY(t_->decode_recipe_header(recipe_reply(3, "", 5, {7, 0, 1})));
    QVERIFY(t_->empty_name());
    QCOMPARE(t_->header_step_count, 0);
    QCOMPARE(ws_->recipes.recipe_step_activity[1], before);
    QCOMPARE(ws_->List_Formula.count(), 3);
    QVERIFY(t_->decode_recipe_header(recipe_reply(3, "LUNGA", 255, {300, 0xFFFF, 0xFF6A})));
    QCOMPARE(t_->header_step_count, kMaxSteps);
    QCOMPARE(int(ws_->recipes.recipe_step_count[1]), kMaxSteps);
    QCOMPARE(int(ws_->recipes.recipe_step_activity[1][0]), 300 & 0xFF); // the low byte, as stored
    QCOMPARE(ws_->recipes.recipe_step_setpoint[1][0], -1.5);
    QCOMPARE(ws_->SG2.cell(1, 1), QString()); // no activity of that number
    t_->requested_recipe = 9;
    QVERIFY(t_->decode_recipe_header(recipe_reply(12, "NONA", 1)));
    QVERIFY(t_->item_missing());
    QCOMPARE(ws_->List_Formula.count(), 3);
}

void TestTransfers::link_check_positions() {
    // 12 activities: requests for activities 1 to 12 and one link-check read, after activity 9.
    QVERIFY(start({"--variant", "7", "--release", "20"}));
    fill_sample(*ws_, 12, 0, 0);
    BtWriteClick(*t_, kPageActivities);
    sim_.log();
    const int before = int(sim_requests().size());
    ws_->SG1.set_row_count(1);
    btReadClick(*t_, kPageActivities);
    const QStringList read = sim_requests().mid(before);
    QStringList expected;
    for (int i = 1; i <= 12; ++i) {
        expected << QStringLiteral("16 500 %1 20").arg(i) << QStringLiteral("3 250");
        if (i == 9) expected << QStringLiteral("3 9600");
    }
    QCOMPARE(read, expected);

    // Writing: staging, store, and the count of what is stored so far.
    const QStringList all = sim_requests();
    const QStringList written = all.mid(0, before).filter(QRegularExpression("^16 (250|500)"));
    QCOMPARE(written.mid(0, 4), (QStringList{"16 500 1 21", "16 250 = 1", "16 500 2 21", "16 250 = 2"}));
    QCOMPARE(written.last(), QStringLiteral("16 250 = 12"));
}

void TestTransfers::failed_read_keeps_what_was_read_data() {
    QTest::addColumn<int>("failing_item");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("told"); // what the message adds: how far, what the page holds
    QTest::newRow("first activity") << 1 << 8
                                    << "\n" + text(T_PaginaComeEra); // nothing read: the grid as it was
    QTest::newRow("fifth activity") << 5 << 5                        // activities 1 to 4, and only they
                                    << "\n" + text(T_CompletatiDi).arg(4).arg(12) + "\n" +
                                           text(T_PaginaAttivitaLette).arg(4);
}

void TestTransfers::failed_read_keeps_what_was_read() {
    QFETCH(int, failing_item);
    QFETCH(int, rows);
    QFETCH(QString, told);
    // Requests: 2 for the probe, 2 an activity. The read of the failing one gets an exception
    // reply, which a read does not recognise; its repetition's reply then fails the CRC check.
    QVERIFY(start({"--load", preload(12, 0), "--fault", QStringLiteral("exception@%1:4").arg(2 + 2 * failing_item)}));
    fill_sample(*ws_, 7, 0, 0);
    const QStringList row7 = ws_->SG1.row(7);
    btReadClick(*t_, kPageActivities);
    QCOMPARE(front_.messages, QStringList{text(T_ActivityReadError) + told});
    QCOMPARE(ws_->SG1.row_count(), rows);
    if (failing_item == 1) QCOMPARE(ws_->SG1.row(7), row7);
    else QCOMPARE(ws_->SG1.cell(4, COL_Name), QStringLiteral("SIM4"));
    // Everything is given back: the flag, the progress bar, the buttons.
    QVERIFY(!ws_->transfer_running());
    QVERIFY(!front_.progress_visible);
    QVERIFY(ws_->instrument_buttons_enabled());
}

void TestTransfers::failed_writes_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("stored"); // items the instrument counts afterwards
    QTest::addColumn<QString>("failed"); // what the status bar names
    // Requests: 2 for the probe; an activity takes 3 (stage, store, count).
    QTest::newRow("third activity refused") << "exception@10:4" << int(kPageActivities)
                                            << text(T_ErrorWritingActivity) + "3\n" + text(T_CompletatiDi).arg(2).arg(5) + "\n" +
                                                   text(T_StrumentoTieneAttivita).arg(2)
                                            << 2 << text(T_Attivita) + " 3";
    // A recipe of 3 steps takes 9 (3 × stage and store, header, store, count); the second step
    // of recipe 2 is refused.
    QTest::newRow("step of the second recipe refused") << "exception@14:4" << int(kPageRecipes)
                                                       << text(T_ErroreScritturaPasso) + "\n" + text(T_CompletatiDi).arg(1).arg(4) +
                                                              "\n" + text(T_StrumentoTieneRicette).arg(1)
                                                       << 1 << text(T_Ricetta) + " 2";
}

void TestTransfers::failed_writes() {
    QFETCH(QString, fault);
    QFETCH(int, page);
    QFETCH(QString, message);
    QFETCH(int, stored);
    QFETCH(QString, failed);
    QVERIFY(start({"--fault", fault}));
    fill_sample(*ws_, 5, 4, 3);
    BtWriteClick(*t_, page);
    // One failure, one message: the one that says best what failed.
    QVERIFY2(front_.messages == QStringList{message}, qPrintable(front_.messages.join(" | ")));
    QVERIFY(!t_->last_transfer.ok);
    QCOMPARE(t_->last_transfer.failed, failed);
    const QJsonObject memory = dump();
    if (page == kPageActivities) {
        // The count follows what is stored: never a count of activities not sent.
        QCOMPARE(memory.value("activity_count").toInt(), stored);
        return;
    }
    // A half-sent recipe is neither given its header nor stored.
    QCOMPARE(memory.value("recipe_count").toInt(), stored);
    const QJsonArray recipes = memory.value("recipes").toArray();
    QCOMPARE(recipes.size(), 1);
    QCOMPARE(recipes[0].toObject().value("name").toString(), QStringLiteral("R1"));
}

void TestTransfers::transfer_under_line_faults() {
    // Dropped, split and foreign replies are repeated or waited for: the data arrives whole. A
    // corrupted reply ends the transfer where it happened, and the user is told.
    QVERIFY(start({"--fault", "drop:9", "--fault", "split:7", "--fault", "other-slave:11"}));
    fill_sample(*ws_, 12, 6, 4);
    BtWriteClick(*t_, kPageRecipes);
    BtWriteClick(*t_, kPageActivities);
    QVERIFY2(front_.messages.isEmpty(), qPrintable(front_.messages.join(" | ")));
    const QJsonObject memory = dump();
    QCOMPARE(memory.value("recipe_count").toInt(), 6);
    QCOMPARE(memory.value("activity_count").toInt(), 12);
    QCOMPARE(memory.value("recipes").toArray().size(), 6);
    sim_.stop();

    // Requests: 2 for the probe, 8 a recipe of 4 steps; 36 is the header read of recipe 5.
    QVERIFY(start({"--load", preload(12, 6), "--fault", "bad-crc@36"}));
    ws_->List_Formula.clear();
    btReadClick(*t_, kPageRecipes);
    QCOMPARE(front_.messages,
             QStringList{text(T_ErroreRicezioneFormula) + "\n" + text(T_CompletatiDi).arg(4).arg(6) + "\n" +
                         text(T_PaginaRicetteLette).arg(4)});
    // Recipes read before the failure stay, each complete.
    QCOMPARE(ws_->List_Formula.count(), 4);
    for (int r = 1; r <= 4; ++r) {
        QCOMPARE(ws_->List_Formula.caption(r - 1), QStringLiteral("SIMR%1").arg(r));
        QCOMPARE(int(ws_->recipes.recipe_step_count[r - 1]), 4);
        QCOMPARE(int(ws_->recipes.recipe_step_activity[r - 1][3]), 4);
    }
}

void TestTransfers::one_message_per_failure_data() {
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<bool>("write");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("failed"); // what the status bar names besides "non riuscita"
    // Requests: 2 for the probe and 1 link check, then 2 an item read (select, read), 2 a text
    // written (stage, store), a link check between groups of texts; the instrument holds 12
    // activities and 6 recipes of 4 steps.
    QTest::newRow("activity read refused") << QStringList{"exception@6:2"} << false << int(kPageActivities)
                                           << text(T_ActivityReadError) << text(T_Attivita) + " 2";
    QTest::newRow("activity read unanswered")
        << QStringList{"drop@6", "drop@7", "drop@8", "drop@9"} << false << int(kPageActivities)
        << text(T_ActivityReadError) << text(T_Attivita) + " 2";
    QTest::newRow("activity read corrupted") << QStringList{"bad-crc@6"} << false << int(kPageActivities)
                                             << text(T_ActivityReadError) << text(T_Attivita) + " 2";
    QTest::newRow("recipe step read refused") << QStringList{"exception@14:2"} << false << int(kPageRecipes)
                                              << text(T_ErroreRicezionePasso) << text(T_Ricetta) + " 2";
    // The parameter blocks came, a group of texts did not: no success.
    QTest::newRow("header read refused") << QStringList{"exception@7:2"} << false << int(kPageParameters)
                                         << text(T_HeaderReadError) << text(T_Parametro) + " 27-29";
    QTest::newRow("code write refused") << QStringList{"exception@25:4"} << true << int(kPageParameters)
                                        << text(T_CodeWriteError) << text(T_Parametro) + " 35-39";
}

void TestTransfers::one_message_per_failure() {
    QFETCH(QStringList, faults);
    QFETCH(bool, write);
    QFETCH(int, page);
    QFETCH(QString, message);
    QFETCH(QString, failed);
    QStringList args{"--load", preload(12, 6)};
    for (const QString& f : faults) args << "--fault" << f;
    QVERIFY(start(args));
    if (write) fill_sample(*ws_, 5, 4, 3);
    (write ? BtWriteClick : btReadClick)(*t_, page);
    // Said once, by the command, with what failed; nothing more from the link, later either.
    QTest::qWait(4 * short_timing().attempt_ms);
    // The message goes on with how far the transfer got and what the page holds.
    QVERIFY2(front_.messages.size() == 1 && front_.messages[0].section(u'\n', 0, 0) == message,
             qPrintable(front_.messages.join(" | ")));
    QVERIFY(!t_->last_transfer.ok);
    QCOMPARE(t_->last_transfer.failed, failed);
    QCOMPARE(t_->last_transfer.page, page);
    QVERIFY(!ws_->transfer_running());
    // Recipe 2 came without all its steps: the list holds recipe 1 only, whole.
    if (page == kPageRecipes) QCOMPARE(ws_->List_Formula.count(), 1);
}

void TestTransfers::nothing_sent_when_a_value_does_not_fit_data() {
    // A change to a sample of 5 activities and 3 recipes of 2 steps (2 decimals), the page written
    // and a part of the one message that must name the problem.
    QTest::addColumn<std::function<void(Workspace&)>>("change");
    QTest::addColumn<QStringList>("sim_args");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("named");
    using W = Workspace&;
    QTest::newRow("time above its register") << std::function<void(W)>([](W ws) { ws.SG1.set_cell(4, COL_Waittime, "6553.6"); })
                                             << QStringList{} << int(kPageActivities) << "6553.6";
    QTest::newRow("setpoint beyond 32 bits") << std::function<void(W)>([](W ws) { ws.recipes.recipe_step_setpoint[2][1] = 3e9; })
                                             << QStringList{} << int(kPageRecipes) << text(T_Ricetta) + " 3";
    QTest::newRow("decimal comma") << std::function<void(W)>([](W ws) { ws.parameters.set_text(3, "12,5"); })
                                   << QStringList{} << int(kPageParameters) << "12,5";
    QTest::newRow("more decimals than the instrument's") << std::function<void(W)>([](W ws) { ws.SG1.set_cell(2, COL_Preset, "1.234"); })
                                                         << QStringList{} << int(kPageActivities) << "'1.234'";
    QTest::newRow("setpoint with 3 decimals") << std::function<void(W)>([](W ws) { ws.recipes.recipe_step_setpoint[1][0] = 12.345; })
                                              << QStringList{} << int(kPageRecipes) << "'12.345'";
    QTest::newRow("instrument of 0 decimals") << std::function<void(W)>([](W) {}) << QStringList{"--decimals", "0"}
                                              << int(kPageRecipes) << text(T_Ricetta) + " 1";
    QTest::newRow("more recipes than the capacity") << std::function<void(W)>([](W) {}) << QStringList{"--recipe-capacity", "100"}
                                                    << int(kPageRecipes) << text(T_TroppeRicette).arg(101).arg(100);
    QTest::newRow("step naming a missing activity") << std::function<void(W)>([](W ws) { ws.recipes.recipe_step_activity[0][1] = 9; })
                                                    << QStringList{} << int(kPageRecipes) << text(T_AttivitaInesistente).arg(9).arg(5);
    QTest::newRow("name that does not fit") << std::function<void(W)>([](W ws) { ws.SG1.set_cell(3, COL_Name, "ABCDEFGHIJKLMNO"); })
                                            << QStringList{} << int(kPageActivities) << text(T_TestoNonEntra).arg(14);
    QTest::newRow("name outside the code page") << std::function<void(W)>([](W ws) { ws.recipes.recipe_names[1] = QString::fromUtf8("PANE \u03a9"); })
                                                << QStringList{} << int(kPageRecipes) << "U+03A9";
    QTest::newRow("NUL in a header") << std::function<void(W)>([](W ws) { ws.parameters.set_text(27, QString("DIT") + QChar(0) + "TA"); })
                                     << QStringList{} << int(kPageParameters) << "U+0000";
    QTest::newRow("no entry chosen") << std::function<void(W)>([](W ws) { ws.SG1.set_cell(1, COL_out_h_state, "?"); })
                                     << QStringList{} << int(kPageActivities) << text(T_NessunaScelta);
}

void TestTransfers::nothing_sent_when_a_value_does_not_fit() {
    QFETCH(std::function<void(Workspace&)>, change);
    QFETCH(QStringList, sim_args);
    QFETCH(int, page);
    QFETCH(QString, named);
    QVERIFY(start(sim_args));
    // A 100-recipe instrument is given one more.
    fill_sample(*ws_, 5, sim_args.contains("--recipe-capacity") ? 101 : 3, 2);
    change(*ws_);
    sim_.log();
    const int before = int(sim_requests().size());
    BtWriteClick(*t_, page);
    QCOMPARE(sim_requests().size(), before);
    QCOMPARE(front_.questions.size(), 0);
    QCOMPARE(front_.messages.size(), 1);
    QVERIFY2(front_.messages[0].startsWith(text(T_NullaInviatoPerche)), qPrintable(front_.messages[0]));
    QVERIFY2(front_.messages[0].contains(named), qPrintable(front_.messages[0]));
    QVERIFY(!ws_->transfer_running());
    QVERIFY(ws_->instrument_buttons_enabled());
}

void TestTransfers::emptying_the_instrument_is_asked() {
    QVERIFY(start({}));
    fill_sample(*ws_, 0, 0, 0);
    sim_.log();
    const int before = int(sim_requests().size());
    front_.answer = false;
    BtWriteClick(*t_, kPageRecipes);
    QCOMPARE(front_.questions, QStringList{"ATTENZIONE: " + text(T_SvuotareStrumento).arg(text(T_recipes))});
    QCOMPARE(sim_requests().size(), before);
    // Yes to both questions: the count goes as 0.
    front_.answer = true;
    front_.questions.clear();
    BtWriteClick(*t_, kPageRecipes);
    QCOMPARE(front_.questions.size(), 2);
    QVERIFY(sim_requests().size() > before);
    QVERIFY(front_.messages.isEmpty());
}

void TestTransfers::command_guards() {
    QVERIFY(start({}));
    fill_sample(*ws_, 2, 0, 0);
    sim_.log();
    const int before = int(sim_requests().size());

    // Answering No to the write question sends nothing.
    front_.answer = false;
    BtWriteClick(*t_, kPageActivities);
    QCOMPARE(front_.questions, QStringList{"ATTENZIONE: " + text(T_VuoiSalvareAttivita)});
    // Another transfer running: refused at once.
    ws_->set_transfer_running(true);
    for (auto command : {btReadClick, BtWriteClick, LeggiClick, ScriviClick}) command(*t_, kPageActivities);
    QCOMPARE(front_.messages, QStringList(4, text(T_TrasferimentoInCorso)));
    ws_->set_transfer_running(false);
    // No data-set folder: "Database non caricato!", the buttons as the link says.
    front_.messages.clear();
    ws_->filename = dir_->filePath(QStringLiteral("missing/data.db"));
    btReadClick(*t_, kPageActivities);
    BtWriteClick(*t_, kPageActivities);
    QCOMPARE(front_.messages, QStringList(2, text(T_DatabaseNonCaricato)));
    QVERIFY(ws_->instrument_buttons_enabled());
    QCOMPARE(sim_requests().size(), before);

    // No instrument identified: asked to connect, and nothing else.
    ws_->filename = dir_->filePath(QStringLiteral("data.db"));
    ws_->ident.code.clear();
    front_.questions.clear();
    front_.answer = false;
    btReadClick(*t_, kPageParameters);
    QCOMPARE(front_.questions, QStringList{"INFO: " + text(T_VuoiConnetterti)});
    QCOMPARE(sim_requests().size(), before);
}

void TestTransfers::single_items() {
    QVERIFY(start({"--load", preload(4, 3)}));
    fill_sample(*ws_, 6, 3, 2);
    // An activity the instrument holds replaces its row only; the grid keeps its six rows.
    ws_->SG1.select_rows(2, 2);
    LeggiClick(*t_, kPageActivities);
    QCOMPARE(ws_->SG1.row_count(), 7);
    QCOMPARE(ws_->SG1.cell(2, COL_Name), QStringLiteral("SIM2"));
    QCOMPARE(ws_->activity_names[1], QStringLiteral("SIM2"));
    // One it does not hold: nothing changes, and the user is told.
    const QStringList row6 = ws_->SG1.row(6);
    ws_->SG1.select_rows(6, 6);
    LeggiClick(*t_, kPageActivities);
    QCOMPARE(ws_->SG1.row(6), row6);
    QCOMPARE(front_.messages, QStringList{text(T_AttivitaAssente).arg(6)});

    // A recipe read alone replaces that recipe, the list keeps its length.
    ws_->List_Formula.set_item_index(1);
    LeggiClick(*t_, kPageRecipes);
    QCOMPARE(ws_->List_Formula.count(), 3);
    QCOMPARE(ws_->List_Formula.caption(1), QStringLiteral("SIMR2"));
    QCOMPARE(ws_->current_recipe, 2);
    QCOMPARE(ws_->SG2.row_count(), 5);

    // Written alone: the instrument keeps it under its number.
    ws_->recipes.recipe_names[0] = QStringLiteral("NUOVA");
    ws_->List_Formula.set_item_index(0);
    ScriviClick(*t_, kPageRecipes);
    QCOMPARE(front_.messages.size(), 1);
    QCOMPARE(dump().value("recipes").toArray()[0].toObject().value("name").toString(), QStringLiteral("NUOVA"));
}

void TestTransfers::stopped_halfway() {
    // Stop pressed during a page read: it ends after the transaction in flight, keeps what was
    // read complete, and says how far it got.
    QVERIFY(start({"--load", preload(12, 40)}));
    QTimer watch;
    watch.setInterval(1);
    connect(&watch, &QTimer::timeout, this, [&] {
        if (ws_->List_Formula.count() >= 10) t_->cancel();
    });
    watch.start();
    btReadClick(*t_, kPageRecipes);
    watch.stop();
    const int read = ws_->List_Formula.count();
    QVERIFY2(read >= 10 && read < 40, qPrintable(QString::number(read)));
    QCOMPARE(front_.messages.size(), 1);
    QCOMPARE(front_.messages[0],
             text(T_TrasferimentoInterrotto).arg(read).arg(40) + "\n" + text(T_PaginaRicetteLette).arg(read));
    QVERIFY(!ws_->transfer_running());
    QVERIFY(!front_.progress_visible);
    QVERIFY(!t_->cancel_requested());
    QVERIFY(t_->last_transfer.cancelled);
    for (int r = 1; r <= read; ++r) QCOMPARE(int(ws_->recipes.recipe_step_count[r - 1]), 4);
    // The next command runs normally.
    btReadClick(*t_, kPageRecipes);
    QCOMPARE(ws_->List_Formula.count(), 40);
}

QTEST_MAIN(TestTransfers)
#include "test_transfers.moc"
