// The instrument link against qzr-sim over a pseudo-terminal and behind simulated gateways:
// identification of every generation, repetitions, faults on the line, loss and recovery, and the
// port menu.

#include "event_log.h"
#include "instrument_controller.h"
#include "instrument_link.h"
#include "modbus_frame.h"
#include "paths.h"
#include "recording_front.h"
#include "register_text.h"
#include "session.h"
#include "short_timing.h"
#include "sim_process.h"
#include "texts.h"
#include "workspace.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace mixora;
using testing::short_timing;

namespace {

// A delay that ends halfway between two attempts, so that no repetition's answer follows the
// late reply on the line.
QString late_fault(int request, int attempts_late) {
    const int ms = attempts_late * short_timing().attempt_ms + short_timing().attempt_ms / 2;
    return QStringLiteral("late@%1:%2").arg(request).arg(ms);
}

} // namespace

class TestLink : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void identification_data();
    void identification();
    void repetition_logged();
    void back_to_back_transactions();
    void exhaustion_data();
    void exhaustion();
    void malformed_request();
    void line_faults_data();
    void line_faults();
    void late_reply_after_caller_gave_up();
    void loss_and_recovery();
    void removal_and_arrival();
    void ticks_inside_a_transaction();
    void shutdown_ends_wait();
    void instrument_memory();
    void instrument_file();
    void port_menu_order();
    void port_menu_setting();
    void missing_port();
    void port_taken_by_another();
    void stable_names_data();
    void stable_names();
    void device_path_check_data();
    void device_path_check();
    void replugged_adapter_found_again();
    void typed_device_path();
    void transports_data();
    void transports();
    void modbus_tcp_transactions_matched();
    void gateway_not_yet_there();

private:
    // Starts qzr-sim behind the link path and a link on that port, probed and identified unless
    // the simulator is silent.
    bool connect_sim(const QStringList& args, bool probe = true);
    void make_link();
    // A link on `port` as the settings name it: in the menu, checked and opened, not yet probed.
    void open_named_port(const QString& port);
    QString log_text();
    // Stops or resumes the simulator's answers, and waits until it has done so.
    bool silence(bool on);
    int log_count(const QString& text) { return int(log_text().count(text)); }

    QTemporaryDir dir_;
    QString link_path_;
    SimProcess sim_;
    std::unique_ptr<Workspace> ws_;
    std::unique_ptr<RecordingFront> front_;
    // The link with the controller and the transfers, as the window has it.
    void new_session();
    std::unique_ptr<Session> session_;
    InstrumentLink* link_ = nullptr;
};

void TestLink::new_session() {
    session_.reset();
    session_ = std::make_unique<Session>(*ws_, short_timing());
    session_->attach(*front_);
    tell_open_failures(session_->link, *front_);
    link_ = &session_->link;
}

void TestLink::initTestCase() {
    QVERIFY(dir_.isValid());
    set_program_folder(dir_.path());
    link_path_ = dir_.filePath(QStringLiteral("ttySIM"));
    qputenv(kPortsVariable, link_path_.toLocal8Bit());
}

void TestLink::init() {
    QFile::remove(program_file(QStringLiteral("logfile.txt")));
    ws_ = std::make_unique<Workspace>();
    front_ = std::make_unique<RecordingFront>();
}

void TestLink::cleanup() {
    session_.reset();
    link_ = nullptr;
    sim_.stop();
    ws_.reset();
    front_.reset();
}

void TestLink::make_link() {
    new_session();
    link_->cercacom();
    link_->check_saved_port(link_path_);
    link_->set_window_visible(true);
}

bool TestLink::connect_sim(const QStringList& args, bool probe) {
    if (sim_.start(QStringList{QStringLiteral("--link"), link_path_} + args).isEmpty()) return false;
    make_link();
    link_->modbus().start_thread();
    link_->set_window_visible(false);
    if (!link_->impostacom()) return false;
    link_->set_window_visible(true);
    return !probe || link_->probe().ok();
}

bool TestLink::silence(bool on) {
    const QString said = on ? QStringLiteral("qzr-sim: silent") : QStringLiteral("qzr-sim: answering");
    const int before = int(sim_.log().count(said));
    sim_.signal(SIGUSR2);
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 3000) {
        if (sim_.log().count(said) > before) return true;
        QTest::qWait(5);
    }
    return false;
}

QString TestLink::log_text() {
    QFile f(program_file(QStringLiteral("logfile.txt")));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromLocal8Bit(f.readAll());
}

void TestLink::identification_data() {
    QTest::addColumn<int>("variant");
    QTest::addColumn<int>("release");
    QTest::addColumn<int>("capacity");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("columns");
    QTest::addColumn<bool>("timer_stop");
    QTest::addColumn<bool>("codes");
    QTest::addColumn<int>("inputs");
    QTest::addColumn<QString>("weight_format");

    QTest::newRow("old, variant 15") << 15 << 30 << 1000 << 3 << "1530" << " - QZR4850 Pr.15 Rel.3.0" << 15 << false
                                     << false << int(InputList::Functions13) << "0.000";
    QTest::newRow("old, other variant") << 9 << 20 << 100 << 0 << "0920" << " - QZR4850 Pr.09 Rel.2.0" << 15 << false
                                        << false << int(InputList::None) << "0";
    QTest::newRow("07 release 10") << 7 << 10 << 100 << 1 << "0710" << " - QZR4850 Pr.07 Rel.1.0" << 15 << false
                                   << false << int(InputList::Functions12) << "0.0";
    QTest::newRow("07 release 12") << 7 << 12 << 1000 << 2 << "0712" << " - QZR4850 Pr.07 Rel.1.2" << 17 << true
                                   << false << int(InputList::Functions12) << "0.00";
    QTest::newRow("07 release 16") << 7 << 16 << 1000 << 2 << "0716" << " - QZR4850 Pr.07 Rel.1.6" << 17 << true
                                   << false << int(InputList::Functions16) << "0.00";
    QTest::newRow("07 release 17") << 7 << 17 << 1000 << 2 << "0717" << " - QZR4850 Pr.07 Rel.1.7" << 18 << true
                                   << false << int(InputList::Functions16) << "0.00";
    QTest::newRow("07 release 20") << 7 << 20 << 1000 << 2 << "0720" << " - QZR4850 Pr.07 Rel.2.0" << 18 << true
                                   << true << int(InputList::Functions17) << "0.00";
}

void TestLink::identification() {
    QFETCH(int, variant);
    QFETCH(int, release);
    QFETCH(int, capacity);
    QFETCH(int, decimals);
    QFETCH(QString, code);
    QFETCH(QString, title);
    QFETCH(int, columns);
    QFETCH(bool, timer_stop);
    QFETCH(bool, codes);
    QFETCH(int, inputs);
    QFETCH(QString, weight_format);

    int refills = 0;
    QVERIFY(sim_.start({"--link", link_path_, "--variant", QString::number(variant), "--release",
                        QString::number(release), "--recipe-capacity", QString::number(capacity), "--decimals",
                        QString::number(decimals)}).size() > 0);
    make_link();
    session_->controller.set_refill_input_lists([&] {
        // Runs with the new variant and release already known.
        QCOMPARE(ws_->ident.code, code);
        ++refills;
    });
    link_->modbus().start_thread();
    QVERIFY(link_->impostacom()); // the window is visible: opens and probes

    const Identification& ident = ws_->ident;
    QCOMPARE(ident.code, code);
    QCOMPARE(ws_->title(), Workspace::base_title() + title);
    QCOMPARE(ws_->SG1.visible_columns(), columns);
    QCOMPARE(ws_->parameters.control(17).visible, timer_stop);
    QCOMPARE(ws_->parameters.control(26).visible, codes);
    QCOMPARE(ws_->parameters.control(40).visible, codes);
    QCOMPARE(ws_->codes_page_visible(), codes);
    QCOMPARE(int(ident.generation().input_list), inputs);
    QCOMPARE(ident.recipe_capacity, capacity == 1000 ? 1000 : 100);
    QCOMPARE(ident.weight_format, weight_format);
    QCOMPARE(refills, 1);

    // Ready only after the next link check, which enables the buttons.
    QVERIFY(!ws_->instrument_buttons_enabled());
    link_->link_check();
    QVERIFY(ident.instrument_ready);
    QVERIFY(ws_->instrument_buttons_enabled());

    // The instrument and the dispatch table agree on this generation's block lengths.
    const Generation g = ident.generation();
    const TransactionResult activity = link_->modbus().read(250, g.activity_read_registers);
    QVERIFY(activity.ok());
    QCOMPARE(activity.registers.size(), g.activity_read_registers);
    QCOMPARE(activity.attempts, 1);
    QVERIFY(link_->modbus().read(100, g.parameter_registers).ok());

    // A second identification on a ready instrument does not rebuild the lists.
    QVERIFY(link_->probe().ok());
    QCOMPARE(refills, 1);
    QVERIFY2(log_count(QStringLiteral("Errore")) == 0, qPrintable(log_text()));
    QVERIFY(front_->messages.isEmpty());
}

void TestLink::repetition_logged() {
    // The probe's second request goes unanswered once and is answered when repeated.
    QVERIFY(connect_sim({"--fault", "drop@2"}));
    QCOMPARE(ws_->ident.code, QStringLiteral("0720"));
    QCOMPARE(log_count(QStringLiteral(" - Errore: retry(3)\r\n")), 1);
    QCOMPARE(log_count(QStringLiteral("Errore")), 1);
    QVERIFY(front_->messages.isEmpty());
}

void TestLink::exhaustion_data() {
    QTest::addColumn<int>("function");
    QTest::addColumn<QString>("frame");
    QTest::newRow("read") << 3 << " 01 03 00 FA 00 1B 25 F0";
    QTest::newRow("write") << 16 << " 01 10 01 F4 00 03 06 00 00 00 05 00 14 B6 64";
}

void TestLink::exhaustion() {
    QFETCH(int, function);
    QFETCH(QString, frame);
    QVERIFY(connect_sim({}));
    QVERIFY(silence(true));
    const LinkTiming t = short_timing();

    QElapsedTimer clock;
    clock.start();
    const TransactionResult r = function == 3 ? link_->modbus().read(250, 27) : link_->modbus().write(500, {0, 5, 20});
    QCOMPARE(r.outcome, Outcome::TimedOut);
    QVERIFY(clock.elapsed() >= t.wait_ms);
    QVERIFY(r.ms >= t.wait_ms);
    // The wait and the repetitions are one budget: every attempt that began within it, and when
    // the caller has returned, nothing more goes on the line.
    QCOMPARE(r.attempts, t.attempts);
    const uint64_t sent = link_->modbus().counters().frames_sent;
    QTest::qWait(3 * t.attempt_ms);
    QCOMPARE(link_->modbus().counters().frames_sent, sent);
    QCOMPARE(log_count(QStringLiteral(" - Errore: retry(%1)\r\n").arg(function)), t.retries());
    QCOMPARE(log_count(QStringLiteral("Errore Modbus:")), 1);
    QVERIFY(log_text().contains(QStringLiteral(" - Errore Modbus:") + frame + QStringLiteral("\r\n")));
    // The link tells nobody: the caller decides what the user hears.
    QVERIFY(front_->messages.isEmpty());
}

void TestLink::malformed_request() {
    QVERIFY(connect_sim({}));
    const uint64_t sent = link_->modbus().counters().frames_sent;
    ModbusLink& m = link_->modbus();
    QCOMPARE(m.transact(6, 500, 1).outcome, Outcome::Malformed);
    QCOMPARE(m.read(250, 0).outcome, Outcome::Malformed);
    QCOMPARE(m.read(250, 256).outcome, Outcome::Malformed);
    m.set_tx_registers({1, 2});
    QCOMPARE(m.transact(kWriteMultiple, 500, 3).outcome, Outcome::Malformed); // fewer values than the count
    QCOMPARE(m.write(500, {}).outcome, Outcome::Malformed);
    QCOMPARE(m.counters().frames_sent, sent);
    // The link is none the worse for it.
    QVERIFY(m.read(kLinkCheckRegister, 1).ok());
}

void TestLink::line_faults_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("function");
    QTest::addColumn<int>("reg");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("value");     // first register written by function 16
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<bool>("at_once");  // decided before a repetition
    QTest::addColumn<QStringList>("logged");

    // The probe makes requests 1 and 2; the fault hits request 3.
    using O = Outcome;
    QTest::newRow("no reply once") << "drop@3" << 3 << 9600 << 1 << 0 << O::Answered << false
                                   << QStringList{"Errore: retry(3)"};
    QTest::newRow("corrupted CRC") << "bad-crc@3" << 3 << 9600 << 1 << 0 << O::CrcFailed << true << QStringList{};
    QTest::newRow("reply in two bursts") << "split@3:20" << 3 << 250 << 27 << 0 << O::Answered << true << QStringList{};
    QTest::newRow("write acknowledgement in two bursts")
        << "split@3:20" << 16 << 500 << 3 << 0 << O::Answered << true << QStringList{};
    QTest::newRow("another slave answers") << "other-slave@3" << 3 << 9600 << 1 << 0 << O::Answered << false
                                           << QStringList{"Errore: retry(3)"};
    QTest::newRow("exception to a write") << "exception@3:2" << 16 << 500 << 3 << 0 << O::Exception << true
                                          << QStringList{"Errore: Rx CMD:16(16) Errore:2"};
    QTest::newRow("exception code 0 to a write")
        << "exception@3:0" << 16 << 500 << 3 << 0 << O::Answered << false
        << QStringList{"Errore: Rx CMD:16(16) Errore:0", "Errore: retry(16)"};
    QTest::newRow("exception to a read") << "exception@3:2" << 3 << 9600 << 1 << 0 << O::Exception << true
                                         << QStringList{"Errore: Rx CMD:3(3) Errore:2"};
    QTest::newRow("write refused by the instrument") << "" << 16 << 502 << 1 << 5 << O::Exception << true
                                                     << QStringList{"Errore: Rx CMD:16(16) Errore:3"};
    QTest::newRow("late reply within the attempt") << "late@3:50" << 3 << 9600 << 1 << 0 << O::Answered << true
                                                   << QStringList{};
}

void TestLink::line_faults() {
    QFETCH(QString, fault);
    QFETCH(int, function);
    QFETCH(int, reg);
    QFETCH(int, count);
    QFETCH(int, value);
    QFETCH(Outcome, outcome);
    QFETCH(bool, at_once);
    QFETCH(QStringList, logged);

    QVERIFY(connect_sim(fault.isEmpty() ? QStringList{} : QStringList{"--fault", fault}));
    link_->modbus().set_tx_registers({uint16_t(value), 1, 20});
    link_->modbus().tx_data().truncate(2 * count);
    QElapsedTimer clock;
    clock.start();
    const TransactionResult r = link_->modbus().transact(uint8_t(function), uint16_t(reg), count);
    QCOMPARE(r.outcome, outcome);
    if (outcome == Outcome::Exception) QCOMPARE(r.exception_code, logged.value(0).right(1).toInt());
    QCOMPARE(r.attempts > 1, !at_once);
    if (outcome == Outcome::Answered && function == kReadHolding) QCOMPARE(r.registers.size(), count);
    const qint64 elapsed = clock.elapsed();
    if (at_once) QVERIFY2(elapsed < short_timing().attempt_ms, qPrintable(QString::number(elapsed)));
    else QVERIFY2(elapsed >= short_timing().attempt_ms, qPrintable(QString::number(elapsed)));

    // Anything still to come from the transmitter arrives within a few attempts.
    QTest::qWait(3 * short_timing().attempt_ms);
    QStringList errors;
    for (const QString& line : log_text().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const QString what = line.section(QStringLiteral(" - "), 1);
        if (what.startsWith(QStringLiteral("Errore"))) errors.append(what);
    }
    QCOMPARE(errors, logged);
    QVERIFY(front_->messages.isEmpty());
}

void TestLink::back_to_back_transactions() {
    // One request follows the acceptance of the last at once: no repetition may be logged for a
    // request that was answered, however the two threads interleave.
    QVERIFY(connect_sim({"--no-pacing"}));
    link_->stop_link_check();
    link_->modbus().set_tx_registers({0, 1, 20});
    for (int i = 0; i < 400; ++i) {
        const bool read = i % 2 == 0;
        QVERIFY(read ? link_->modbus().read(kLinkCheckRegister, 1).ok() : link_->modbus().transact(16, 500, 3).ok());
    }
    QVERIFY2(log_count(QStringLiteral("Errore")) == 0, qPrintable(log_text()));
}

void TestLink::late_reply_after_caller_gave_up() {
    // The first reply comes after the caller's wait: the caller has its outcome, and the reply
    // that follows is nobody's.
    const LinkTiming t = short_timing();
    QVERIFY(connect_sim({"--fault", late_fault(3, t.wait_ms / t.attempt_ms)}));
    const TransactionResult r = link_->modbus().read(250, 27);
    QCOMPARE(r.outcome, Outcome::TimedOut);
    QVERIFY(r.registers.isEmpty());
    const uint64_t sent = link_->modbus().counters().frames_sent;
    const int retries = log_count(QStringLiteral("Errore: retry(3)"));
    QTest::qWait(6 * t.attempt_ms);
    QVERIFY(link_->modbus().counters().bytes_received > 0);
    QCOMPARE(link_->modbus().counters().frames_sent, sent);
    QCOMPARE(log_count(QStringLiteral("Errore: retry(3)")), retries);
    QCOMPARE(log_count(QStringLiteral("Errore Modbus:")), 1);
    QVERIFY(front_->messages.isEmpty());
}

void TestLink::loss_and_recovery() {
    QVERIFY(connect_sim({}));
    link_->start_thread();
    QTRY_VERIFY_WITH_TIMEOUT(ws_->instrument_buttons_enabled(), 2000);
    // Past the one reconnection the recovery timer makes after start.
    QTest::qWait(short_timing().recovery_ms + 2 * short_timing().link_check_ms);
    QVERIFY(ws_->instrument_buttons_enabled());

    // The instrument stops answering: the link checks run out, the port is reopened, the probe
    // fails and closes it.
    QVERIFY(silence(true));
    QTRY_VERIFY_WITH_TIMEOUT(!ws_->instrument_buttons_enabled(), 10000);
    // Once lost, never shown as ready again while it stays silent.
    for (int i = 0; i < 20 && link_->port_open(); ++i) {
        QTest::qWait(short_timing().link_check_ms);
        QVERIFY(!ws_->instrument_buttons_enabled());
    }
    QTRY_VERIFY_WITH_TIMEOUT(!link_->port_open(), 10000);
    QVERIFY(ws_->ident.code.isEmpty());
    QCOMPARE(ws_->title(), Workspace::base_title());
    QVERIFY(log_count(QStringLiteral(" - Errore: retry(3)")) >= 2 * short_timing().retries());

    // The recovery timer keeps trying until the instrument answers again.
    QVERIFY(silence(false));
    QTRY_VERIFY_WITH_TIMEOUT(ws_->instrument_buttons_enabled(), 10000);
    QVERIFY(link_->port_open());
    QCOMPARE(ws_->ident.code, QStringLiteral("0720"));
    // Probes and link checks are quiet: no message box at any point.
    QVERIFY(front_->messages.isEmpty());
}

void TestLink::removal_and_arrival() {
    QVERIFY(connect_sim({}));
    link_->start_thread();
    QTRY_VERIFY_WITH_TIMEOUT(ws_->instrument_buttons_enabled(), 2000);
    QTest::qWait(short_timing().recovery_ms + short_timing().link_check_ms);

    // Pulling the adapter out: the port closes and the buttons are disabled at once.
    sim_.stop();
    QTRY_VERIFY_WITH_TIMEOUT(!ws_->instrument_buttons_enabled(), 2000);
    QVERIFY(!link_->port_open());
    QVERIFY(!ws_->ident.instrument_ready);

    // Plugging it back: the menu is rebuilt, the port reopened and probed.
    int refills = 0;
    session_->controller.set_refill_input_lists([&] { ++refills; });
    QVERIFY(!sim_.start({"--link", link_path_}).isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(ws_->instrument_buttons_enabled(), 5000);
    QVERIFY(link_->ports().contains(link_path_));
    QCOMPARE(link_->checked_port(), link_path_);
    QCOMPARE(refills, 1); // instrument ready was cleared, so the input lists are rebuilt
    QVERIFY(front_->messages.isEmpty());
}

void TestLink::ticks_inside_a_transaction() {
    QVERIFY(connect_sim({"--verbose", "--fault", late_fault(3, 1)}));
    QVERIFY(!ws_->ident.instrument_ready);
    bool port_open_after_recover = false;
    qint64 link_check_ms = -1;
    QTimer::singleShot(50, [&] {
        QElapsedTimer t;
        t.start();
        link_->link_check(); // skipped: it would nest a transaction
        link_check_ms = t.elapsed();
        link_->recover();    // deferred until the transaction ends
        port_open_after_recover = link_->port_open();
    });
    QVERIFY(link_->modbus().read(9600, 1).ok());
    QVERIFY(link_check_ms >= 0 && link_check_ms < 20);
    QVERIFY(!ws_->ident.instrument_ready);
    QVERIFY(port_open_after_recover);
    // Then the recovery runs: the port is reopened and the instrument probed a second time.
    const QString identify = QStringLiteral("rx 01 03 25 1C 00 06 0F 02");
    QTRY_COMPARE_WITH_TIMEOUT(int(sim_.log().count(identify)), 2, 4000);
    QVERIFY(link_->port_open());
}

void TestLink::shutdown_ends_wait() {
    QVERIFY(connect_sim({}));
    QVERIFY(silence(true));
    QTimer::singleShot(50, [&] { link_->shutdown(); });
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(link_->modbus().read(9600, 1).outcome, Outcome::Stopped);
    QVERIFY(clock.elapsed() < short_timing().attempt_ms);
    QVERIFY(link_->modbus().stopping());
    QCOMPARE(link_->modbus().read(9600, 1).outcome, Outcome::Stopped);
    QCOMPARE(link_->probe().failure, ProbeResult::Failure::Stopped);
}

namespace {
// The registers read at `start`; none when the read failed.
QVector<uint16_t> read_registers(InstrumentLink& link, uint16_t start, int count) {
    return link.modbus().read(start, count).registers;
}
bool write_registers(InstrumentLink& link, uint16_t start, const QVector<uint16_t>& values) {
    return link.modbus().write(start, values).ok();
}
bool mailbox(InstrumentLink& link, int item, int command) {
    return write_registers(link, 500, {0, uint16_t(item), uint16_t(command)});
}
} // namespace

void TestLink::instrument_memory() {
    // What the program relies on: staged blocks kept by store commands, presented by select
    // commands, count registers, the apply command, and refused writes.
    QVERIFY(connect_sim({"--variant", "7", "--release", "20"}));
    InstrumentLink& link = *link_;

    QVector<uint16_t> activity(26);
    for (int i = 0; i < 26; ++i) activity[i] = uint16_t(100 + i);
    QVERIFY(write_registers(link, 251, activity));
    QVERIFY(mailbox(link, 7, 21));
    QVERIFY(write_registers(link, 250, {7}));
    QVERIFY(mailbox(link, 7, 20));
    QCOMPARE(read_registers(link, 250, 27), QVector<uint16_t>{7} + activity);
    QVERIFY(mailbox(link, 6, 20)); // never stored: empty
    QCOMPARE(read_registers(link, 250, 27), QVector<uint16_t>{7} + QVector<uint16_t>(26, 0));

    const QVector<uint16_t> name = pack_text(QStringLiteral("PANE"), 7);
    QVERIFY(write_registers(link, 209, {3, 0xFFFF, 0xFF6A})); // step 1
    QVERIFY(mailbox(link, 1, 19));
    QVERIFY(write_registers(link, 209, {4, 0, 30}));          // step 2
    QVERIFY(mailbox(link, 2, 19));
    QVERIFY(write_registers(link, 201, name + QVector<uint16_t>{2}));
    QVERIFY(mailbox(link, 12, 17));
    QVERIFY(write_registers(link, 200, {12}));
    QVERIFY(mailbox(link, 12, 16));
    QCOMPARE(read_registers(link, 200, 12), (QVector<uint16_t>{12} + name + QVector<uint16_t>{2, 3, 0xFFFF, 0xFF6A}));
    QVERIFY(mailbox(link, 2, 18));
    QCOMPARE(read_registers(link, 209, 3), (QVector<uint16_t>{4, 0, 30}));

    const QVector<uint16_t> header = pack_text(QStringLiteral("DITTA ROSSI SRL"), 12);
    QVERIFY(write_registers(link, 600, header));
    QVERIFY(mailbox(link, 2, 34));
    QVERIFY(write_registers(link, 600, pack_text(QStringLiteral("COD-1"), 12)));
    QVERIFY(mailbox(link, 1, 38));
    QVERIFY(mailbox(link, 2, 33));
    QCOMPARE(read_registers(link, 600, 12), header);
    QVERIFY(mailbox(link, 1, 37));
    QCOMPARE(unpack_text(read_registers(link, 600, 12)), QStringLiteral("COD-1"));

    QVector<uint16_t> main_block(23);
    main_block[20] = 42;
    QVERIFY(write_registers(link, 100, main_block));
    QVERIFY(write_registers(link, 502, {7}));
    QCOMPARE(read_registers(link, 100, 23), main_block);
    QCOMPARE(read_registers(link, 1101, 1), QVector<uint16_t>{2});

    // Refused: an activity beyond 50, a count above the capacity, an unknown command.
    const int before = log_count(QStringLiteral("Errore: Rx CMD:16(16) Errore:3"));
    QVERIFY(!mailbox(link, 51, 20));
    QVERIFY(!write_registers(link, 200, {1001}));
    QVERIFY(!mailbox(link, 1, 99));
    QCOMPARE(log_count(QStringLiteral("Errore: Rx CMD:16(16) Errore:3")), before + 3);
}

void TestLink::instrument_file() {
    // Preloaded from a file, dumped on request: what was written is in the dump.
    const QString load = dir_.filePath(QStringLiteral("memory.json"));
    const QString dump = dir_.filePath(QStringLiteral("dump.json"));
    QFile f(load);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(R"({"variant": 7, "release": 12, "decimals": 1, "recipe_capacity": 100,
               "activities": [{"number": 2, "name": "FARINA", "registers": [1, 0, 500]}],
               "recipes": [{"number": 1, "name": "PANE", "steps": [{"activity": 2, "setpoint": -15}]}]})");
    f.close();
    QVERIFY(connect_sim({"--load", load, "--dump", dump}));
    QCOMPARE(ws_->ident.code, QStringLiteral("0712"));
    QCOMPARE(ws_->ident.recipe_capacity, 100);
    QCOMPARE(ws_->ident.weight_format, QStringLiteral("0.0"));

    QVERIFY(mailbox(*link_, 2, 20));
    const QVector<uint16_t> block = read_registers(*link_, 250, 26);
    QCOMPARE(block.size(), 26);
    QCOMPARE(block[0], uint16_t(2));
    QCOMPARE(unpack_text(block.mid(1, 7)), QStringLiteral("FARINA"));
    QCOMPARE(block.mid(8, 3), (QVector<uint16_t>{1, 0, 500}));
    QVERIFY(mailbox(*link_, 1, 16));
    QCOMPARE(read_registers(*link_, 200, 12).mid(8), (QVector<uint16_t>{1, 2, 0xFFFF, 0xFFF1}));

    QVERIFY(write_registers(*link_, 250, {0}));
    sim_.signal(SIGUSR1);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dump), 2000);
    QFile d(dump);
    QVERIFY(d.open(QIODevice::ReadOnly));
    const QJsonObject o = QJsonDocument::fromJson(d.readAll()).object();
    QCOMPARE(o.value("activity_count").toInt(), 0);
    QCOMPARE(o.value("release").toInt(), 12);
    QCOMPARE(o.value("recipes").toArray().at(0).toObject().value("name").toString(), QStringLiteral("PANE"));
    QCOMPARE(o.value("activities").toArray().at(0).toObject().value("name").toString(), QStringLiteral("FARINA"));
}

void TestLink::port_menu_order() {
    QStringList names{"COM3", "COM10", "ttyACM0", "com2"};
    QTemporaryDir ports;
    QStringList paths;
    for (const QString& n : names) {
        QFile f(ports.filePath(n));
        QVERIFY(f.open(QIODevice::WriteOnly));
        paths.append(f.fileName());
    }
    paths.append(ports.filePath(QStringLiteral("absent")));
    const QByteArray saved = qgetenv(kPortsVariable);
    qputenv(kPortsVariable, paths.join(u':').toLocal8Bit());
    make_link();
    qputenv(kPortsVariable, saved);

    QStringList ours;
    for (const QString& caption : link_->ports())
        if (caption.startsWith(ports.path())) ours.append(caption.mid(ports.path().size() + 1));
    QCOMPARE(ours, (QStringList{"COM10", "com2", "COM3", "ttyACM0"}));
    QCOMPARE(link_->ports().last(), QStringLiteral("NO"));

    QStringList captions{"NO", "COM3", "COM10"};
    sort_port_captions(captions);
    QCOMPARE(captions, (QStringList{"COM10", "COM3", "NO"}));
}

void TestLink::port_menu_setting() {
    QVERIFY(connect_sim({}));
    QCOMPARE(link_->checked_port(), link_path_);
    QCOMPARE(link_->port_setting(), link_path_);

    // The port in use no longer listed when the menu is rebuilt for another port's arrival: it
    // stays in the menu, ticked, while it is open.
    QTemporaryDir other;
    QFile arrived(other.filePath(QStringLiteral("ttyNEW")));
    QVERIFY(arrived.open(QIODevice::WriteOnly));
    qputenv(kPortsVariable, arrived.fileName().toLocal8Bit());
    link_->cercacom();
    qputenv(kPortsVariable, link_path_.toLocal8Bit());
    QVERIFY(link_->port_open());
    QCOMPARE(link_->checked_port(), link_path_);
    QVERIFY(link_->ports().contains(link_path_) && link_->ports().contains(arrived.fileName()));
    link_->cercacom();

    // Choosing "NO" closes the port; the settings keep the last port set up.
    link_->choose_port(QStringLiteral("NO"));
    QCOMPARE(link_->checked_port(), QStringLiteral("NO"));
    QCOMPARE(link_->porta(), QStringLiteral("0"));
    QVERIFY(!link_->port_open());
    QCOMPARE(link_->port_setting(), link_path_);
    // One link check by hand, and no further ticks whose requests would add repetitions of their own.
    link_->stop_link_check();
    link_->link_check(); // the identification code is kept: the check fails on the closed port
    QVERIFY(!ws_->instrument_buttons_enabled());
    QVERIFY(log_count(QStringLiteral("Errore: retry(3)")) >= 1);
    // Its request is repeated within its budget, and no more.
    const LinkTiming t = short_timing();
    QTRY_COMPARE_WITH_TIMEOUT(log_count(QStringLiteral("Errore: retry(3)")), t.retries(), 4 * t.attempts * t.attempt_ms);
    QTest::qWait(2 * t.attempt_ms);
    QCOMPARE(log_count(QStringLiteral("Errore: retry(3)")), t.retries());

    // A saved port that is not present falls back to "NO".
    QCOMPARE(link_->check_saved_port(dir_.filePath(QStringLiteral("gone"))), QStringLiteral("0"));
    QCOMPARE(link_->checked_port(), QStringLiteral("NO"));
    QCOMPARE(link_->check_saved_port(link_path_), link_path_);
    QCOMPARE(link_->checked_port(), link_path_);

    // Ask to connect: No leaves the port closed; Yes opens and identifies.
    front_->answer = false;
    QVERIFY(!ask_to_connect(*link_, *front_));
    QVERIFY(!link_->port_open());
    front_->answer = true;
    QVERIFY(ask_to_connect(*link_, *front_));
    QVERIFY(link_->port_open());
    // A plain Yes/No box captioned "INFO", which can answer yes (the question box's information
    // kind has only "OK").
    QCOMPARE(front_->questions, QStringList(2, QStringLiteral("INFO: ") + text(T_VuoiConnetterti)));
    QVERIFY(front_->messages.isEmpty());

    // Asked while another operation holds the link: the reconnection follows that operation.
    link_->set_window_visible(true);
    link_->set_porta(QStringLiteral("0"));
    link_->impostacom();
    link_->set_porta(link_path_);
    QVERIFY(!link_->port_open());
    {
        InstrumentLink::Operation op(*link_);
        QVERIFY(!ask_to_connect(*link_, *front_));
        QVERIFY(!link_->port_open());
    }
    QTRY_VERIFY_WITH_TIMEOUT(link_->port_open() && !ws_->ident.code.isEmpty(), 5000);
}

void TestLink::missing_port() {
    make_link();
    const QString absent = dir_.filePath(QStringLiteral("ttyGONE"));
    QVERIFY(!link_->ports().contains(absent));
    link_->set_porta(absent);
    QVERIFY(!link_->impostacom());
    QVERIFY(!link_->port_open());
    const QString shown = absent + QStringLiteral(" ") + text(T_NonDisponibile);
    QCOMPARE(front_->messages, QStringList{shown});
    QVERIFY(log_text().contains(QStringLiteral(" - Porta: ") + shown));
    QCOMPARE(link_->porta(), absent);
}

void TestLink::port_taken_by_another() {
    QVERIFY(connect_sim({}));
    QVERIFY(link_->port_open());
    // A second program on the same line: it is told the port is taken, and by whom.
    Workspace ws2;
    RecordingFront front2;
    auto second_session = std::make_unique<Session>(ws2, short_timing());
    second_session->attach(front2);
    tell_open_failures(second_session->link, front2);
    InstrumentLink* second = &second_session->link;
    second->cercacom();
    second->check_saved_port(link_path_);
    second->modbus().start_thread();
    second->set_window_visible(true);
    QVERIFY(!second->impostacom());
    QVERIFY(!second->port_open());
    QFile comm(QStringLiteral("/proc/self/comm"));
    QVERIFY(comm.open(QIODevice::ReadOnly));
    const QString in_use = text(T_PortaInUsoDa).arg(link_path_, QString::fromLocal8Bit(comm.readAll()).trimmed())
                               .arg(QCoreApplication::applicationPid());
    QCOMPARE(second->modbus().port_error(), in_use);
    QVERIFY(log_text().contains(in_use));
    // ... and the user reads it too.
    QCOMPARE(front2.messages, QStringList{link_path_ + u' ' + text(T_NonDisponibile) + u'\n' + in_use});
    // The first keeps its instrument: the second never touched the line.
    QVERIFY(link_->probe().ok());
    QCOMPARE(ws_->ident.code, QStringLiteral("0720"));
    // Once the first lets the port go, the second takes it and finds the instrument.
    link_->choose_port(QLatin1String(kNoPortCaption));
    QVERIFY(!link_->port_open());
    QVERIFY(second->impostacom());
    QVERIFY(second->port_open());
    QVERIFY(second->probe().ok());
    QCOMPARE(ws2.ident.code, QStringLiteral("0720"));
    second_session.reset();
}


// A fixture of "device" files in dev/ and symlinks to them in by-id/: "name>target" links to
// dev/target ("name>" alone makes a plain file). The setting is "by-id/NAME" or "dev/NAME".
void TestLink::stable_names_data() {
    QTest::addColumn<QStringList>("devices");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<QStringList>("expected"); // "device=link name" per device, "device=" for none
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("found"); // device the setting finds, empty for none

    const QString ftdi = QStringLiteral("usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0");
    const QString other = QStringLiteral("usb-Prolific_PL2303-if00-port0");
    QTest::newRow("link to ttyUSB0") << QStringList{"ttyUSB0"} << true << QStringList{ftdi + ">ttyUSB0"}
                                     << QStringList{"ttyUSB0=" + ftdi} << "by-id/" + ftdi << "ttyUSB0";
    QTest::newRow("two adapters") << QStringList{"ttyUSB0", "ttyUSB1"} << true
                                  << QStringList{ftdi + ">ttyUSB1", other + ">ttyUSB0"}
                                  << QStringList{"ttyUSB0=" + other, "ttyUSB1=" + ftdi} << "by-id/" + ftdi << "ttyUSB1";
    // The menu shows the first by name; a setting naming the other still finds the device.
    QTest::newRow("two links to one device")
        << QStringList{"ttyACM0"} << true << QStringList{"usb-Z-if00>ttyACM0", "usb-A-if00>ttyACM0"}
        << QStringList{"ttyACM0=usb-A-if00"} << "by-id/usb-Z-if00" << "ttyACM0";
    QTest::newRow("dangling link") << QStringList{"ttyUSB0"} << true << QStringList{"usb-GONE>ttyUSB7", ftdi + ">ttyUSB0"}
                                   << QStringList{"ttyUSB0=" + ftdi} << "by-id/usb-GONE" << "";
    QTest::newRow("file that is no link") << QStringList{"ttyUSB0"} << true << QStringList{ftdi + ">"}
                                          << QStringList{"ttyUSB0="} << "by-id/" + ftdi << "";
    QTest::newRow("no folder") << QStringList{"ttyUSB0"} << false << QStringList{} << QStringList{"ttyUSB0="}
                               << "by-id/" + ftdi << "";
    // Saved while the adapter was ttyUSB0; plugged back in, it is ttyUSB1.
    QTest::newRow("device number changed") << QStringList{"ttyUSB1"} << true << QStringList{ftdi + ">ttyUSB1"}
                                           << QStringList{"ttyUSB1=" + ftdi} << "by-id/" + ftdi << "ttyUSB1";
    // An older settings file keeps the device name itself.
    QTest::newRow("plain name, with a link") << QStringList{"ttyUSB0"} << true << QStringList{ftdi + ">ttyUSB0"}
                                             << QStringList{"ttyUSB0=" + ftdi} << "dev/ttyUSB0" << "ttyUSB0";
    QTest::newRow("plain name, gone") << QStringList{"ttyUSB1"} << true << QStringList{ftdi + ">ttyUSB1"}
                                      << QStringList{"ttyUSB1=" + ftdi} << "dev/ttyUSB0" << "";
}

void TestLink::stable_names() {
    QFETCH(QStringList, devices);
    QFETCH(bool, folder);
    QFETCH(QStringList, links);
    QFETCH(QStringList, expected);
    QFETCH(QString, setting);
    QFETCH(QString, found);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QDir dir(root.path());
    QVERIFY(dir.mkpath(QStringLiteral("dev")));
    QStringList typed;
    for (const QString& d : devices) {
        QFile f(dir.filePath("dev/" + d));
        QVERIFY(f.open(QIODevice::WriteOnly));
        typed.append(f.fileName());
    }
    const QString by_id = dir.filePath(QStringLiteral("by-id"));
    if (folder) QVERIFY(dir.mkpath(QStringLiteral("by-id")));
    for (const QString& l : links) {
        const QString name = l.section(u'>', 0, 0), target = l.section(u'>', 1);
        if (target.isEmpty()) {
            QFile f(by_id + u'/' + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else {
            QVERIFY(QFile::link(QStringLiteral("../dev/") + target, by_id + u'/' + name));
        }
    }

    QList<PortEntry> ours;
    for (const PortEntry& p : present_ports(typed, by_id))
        if (p.caption.startsWith(root.path())) ours.append(p);
    QCOMPARE(ours.size(), devices.size());
    for (int i = 0; i < ours.size(); ++i) {
        const QString device = expected[i].section(u'=', 0, 0), link = expected[i].section(u'=', 1);
        QCOMPARE(ours[i].caption, dir.filePath("dev/" + device));
        QCOMPARE(ours[i].by_id, link.isEmpty() ? QString() : by_id + u'/' + link);
        QCOMPARE(ours[i].label(), link.isEmpty() ? ours[i].caption : ours[i].caption + QString::fromUtf8(" — ") + link);
    }
    const QString caption = caption_for_setting(dir.filePath(setting), ours);
    QCOMPARE(caption, found.isEmpty() ? QString() : dir.filePath("dev/" + found));
}

void TestLink::device_path_check_data() {
    QTest::addColumn<QString>("path"); // "@" stands for a fresh temporary folder
    QTest::addColumn<int>("refused");  // text of the refusal, 0 when the path is taken

    QTest::newRow("character device") << "/dev/null" << 0;
    QTest::newRow("link to a character device") << "@/link-null" << 0;
    QTest::newRow("empty") << "" << int(T_PercorsoNonCompleto);
    QTest::newRow("name only") << "ttyUSB0" << int(T_PercorsoNonCompleto);
    QTest::newRow("relative") << "dev/ttyUSB0" << int(T_PercorsoNonCompleto);
    QTest::newRow("absent") << "@/ttyUSB9" << int(T_PercorsoInesistente);
    QTest::newRow("dangling link") << "@/link-gone" << int(T_PercorsoInesistente);
    QTest::newRow("plain file") << "@/file" << int(T_NonDispositivoSeriale);
    QTest::newRow("folder") << "@" << int(T_NonDispositivoSeriale);
}

void TestLink::device_path_check() {
    QFETCH(QString, path);
    QFETCH(int, refused);
    QTemporaryDir root;
    QVERIFY(QFile::link(QStringLiteral("/dev/null"), root.filePath(QStringLiteral("link-null"))));
    QVERIFY(QFile::link(root.filePath(QStringLiteral("gone")), root.filePath(QStringLiteral("link-gone"))));
    QFile file(root.filePath(QStringLiteral("file")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    path.replace(u'@', root.path());

    QString why = QStringLiteral("unchanged");
    QCOMPARE(check_device_path(path, &why), refused == 0);
    QCOMPARE(why, refused == 0 ? QStringLiteral("unchanged") : text(refused).arg(path));
}

void TestLink::replugged_adapter_found_again() {
    // The adapter's stable name, as the system keeps it, leads to the simulator's terminal.
    QTemporaryDir by_id;
    const QString stable = by_id.filePath(QStringLiteral("usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0"));
    const QString second_path = dir_.filePath(QStringLiteral("ttySIM2"));
    qputenv(kByIdVariable, by_id.path().toLocal8Bit());
    qputenv(kPortsVariable, (link_path_ + u':' + second_path).toLocal8Bit());
    const auto restore = qScopeGuard([&] {
        qunsetenv(kByIdVariable);
        qputenv(kPortsVariable, link_path_.toLocal8Bit());
    });
    QVERIFY(!sim_.start({QStringLiteral("--link"), link_path_}).isEmpty());
    QVERIFY(QFile::link(QFileInfo(link_path_).canonicalFilePath(), stable));

    // Saved by its stable name: found, shown beside the device name, and kept by that name.
    new_session();
    link_->cercacom();
    QCOMPARE(link_->check_saved_port(stable), link_path_);
    QCOMPARE(link_->checked_port(), link_path_);
    QCOMPARE(link_->port_label(link_path_), link_path_ + QString::fromUtf8(" — ") + QFileInfo(stable).fileName());
    QVERIFY(link_->ports().contains(link_path_));
    link_->modbus().start_thread();
    link_->set_window_visible(true);
    QVERIFY(link_->impostacom());
    QCOMPARE(ws_->ident.code, QStringLiteral("0720"));
    QCOMPARE(link_->port_setting(), stable);

    // Pulled out: the port closes, the setting keeps the stable name.
    sim_.stop();
    QVERIFY(QFile::remove(stable));
    link_->messaggiousb();
    QVERIFY(!link_->port_open());
    QCOMPARE(link_->port_setting(), stable);

    // Plugged back in under another name: reopened there and identified.
    SimProcess second;
    QVERIFY(!second.start({QStringLiteral("--link"), second_path}).isEmpty());
    QVERIFY(QFile::link(QFileInfo(second_path).canonicalFilePath(), stable));
    link_->messaggiousb();
    QTRY_VERIFY_WITH_TIMEOUT(link_->port_open() && !ws_->ident.code.isEmpty(), 5000);
    QCOMPARE(link_->checked_port(), second_path);
    QCOMPARE(link_->port_setting(), stable);
    QVERIFY(front_->messages.isEmpty());

    link_->choose_port(QLatin1String(kNoPortCaption));
    session_.reset();
    link_ = nullptr;
    second.stop();
}

void TestLink::typed_device_path() {
    // A terminal the system does not list, reached through a link of the user's own.
    QVERIFY(connect_sim({}, false));
    link_->choose_port(QLatin1String(kNoPortCaption));
    QTemporaryDir own;
    const QString typed = own.filePath(QStringLiteral("instrument"));
    QVERIFY(QFile::link(QFileInfo(link_path_).canonicalFilePath(), typed));
    qputenv(kPortsVariable, QByteArray());
    const auto restore = qScopeGuard([&] { qputenv(kPortsVariable, link_path_.toLocal8Bit()); });
    link_->cercacom();
    QVERIFY(!link_->ports().contains(typed));

    // Refused paths leave the port and the menu as they were.
    const QStringList before = link_->ports();
    QStringList why;
    for (const QString& bad : {QStringLiteral("instrument"), own.filePath(QStringLiteral("absent"))}) {
        QVERIFY(!link_->choose_device_path(bad, &why.emplace_back()));
        QCOMPARE(link_->ports(), before);
        QCOMPARE(link_->checked_port(), QStringLiteral("NO"));
    }
    // The link says why to its caller, and nothing to the user itself.
    QCOMPARE(why, (QStringList{text(T_PercorsoNonCompleto).arg("instrument"),
                               text(T_PercorsoInesistente).arg(own.filePath(QStringLiteral("absent")))}));
    QVERIFY(front_->messages.isEmpty());
    QVERIFY(log_text().contains(QStringLiteral(" - Porta: ") + text(T_PercorsoInesistente).arg(own.filePath("absent"))));
    front_->messages.clear();

    // Opened like any port, checked, in the menu, and kept in the settings.
    QVERIFY(link_->choose_device_path(u' ' + typed + u' '));
    QVERIFY(link_->port_open());
    QCOMPARE(ws_->ident.code, QStringLiteral("0720"));
    QCOMPARE(link_->checked_port(), typed);
    QVERIFY(link_->ports().contains(typed));
    QCOMPARE(link_->ports().last(), QStringLiteral("NO"));
    QCOMPARE(link_->port_setting(), typed);

    // The next start finds it from the settings alone.
    Workspace ws2;
    RecordingFront front2;
    InstrumentLink next(ws2.ident, short_timing());
    next.cercacom();
    QCOMPARE(next.check_saved_port(typed), typed);
    QCOMPARE(next.checked_port(), typed);

    // Gone: the next rebuild of the menu leaves it out.
    link_->choose_port(QLatin1String(kNoPortCaption));
    QVERIFY(QFile::remove(typed));
    link_->cercacom();
    QVERIFY(!link_->ports().contains(typed));
    QCOMPARE(link_->port_setting(), typed);
    QVERIFY(front_->messages.isEmpty());
}

// What a fault on each way to the instrument comes to.
enum class Ends {
    Repeated,    // the request goes again and is answered
    Reconnected, // the line or connection is gone: the link finds the instrument again by itself
    NoAnswer,    // the port opens (a gateway accepts) but the instrument never answers
};
Q_DECLARE_METATYPE(Ends)

void TestLink::transports_data() {
    QTest::addColumn<QString>("transport"); // serial, tcp or mbtcp
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<Ends>("ends");
    // The probe makes requests 1 and 2; the fault hits request 3.
    for (const QString t : {"serial", "tcp", "mbtcp"}) {
        QTest::addRow("%s: reply dropped", qPrintable(t)) << t << QStringList{"--fault", "drop@3"} << Ends::Repeated;
        QTest::addRow("%s: garbage instead of the reply", qPrintable(t)) << t << QStringList{"--fault", "garbage@3:9"} << Ends::Repeated;
        QTest::addRow("%s: reply in two pieces", qPrintable(t)) << t << QStringList{"--fault", "split@3:20"} << Ends::Repeated;
        QTest::addRow("%s: closed by the far end", qPrintable(t)) << t << QStringList{} << Ends::Reconnected;
        QTest::addRow("%s: never answers", qPrintable(t)) << t << QStringList{"--silent"} << Ends::NoAnswer;
    }
}

void TestLink::transports() {
    QFETCH(QString, transport);
    QFETCH(QStringList, args);
    QFETCH(Ends, ends);
    const LinkTiming t = short_timing();
    const bool serial = transport == QLatin1String("serial");
    const QString printed = sim_.start((serial ? QStringList{"--link", link_path_} : QStringList{"--" + transport, "0"}) + args);
    QVERIFY(!printed.isEmpty());
    const QString port = serial ? link_path_ : printed;
    if (!serial) QVERIFY2(port.startsWith(transport + "://127.0.0.1:"), qPrintable(port));

    // Named in the settings: found, in the menu and opened, like a device path.
    open_named_port(port);
    if (QTest::currentTestFailed()) return;
    const ProbeResult probed = link_->probe();
    if (ends == Ends::NoAnswer) {
        QCOMPARE(probed.failure, ProbeResult::Failure::NoAnswer);
        QCOMPARE(probed.transaction.outcome, Outcome::TimedOut);
        // Repeated within the one budget; on a loaded machine the last attempt may not begin
        // before the budget ends.
        QVERIFY2(probed.transaction.attempts >= 2 && probed.transaction.attempts <= t.attempts,
                 qPrintable(QString::number(probed.transaction.attempts)));
        QVERIFY(!link_->port_open());
        QVERIFY(ws_->ident.code.isEmpty());
        QVERIFY(front_->messages.isEmpty());
        return;
    }
    QVERIFY2(probed.ok(), qPrintable(describe(probed)));
    QCOMPARE(ws_->ident.code, QStringLiteral("0720"));

    if (ends == Ends::Repeated) {
        const TransactionResult r = link_->modbus().read(250, 27);
        QVERIFY2(r.ok(), qPrintable(describe(r)));
        QCOMPARE(r.registers.size(), 27);
        // Pieces of one reply are joined however they come; anything else is repeated once.
        QCOMPARE(r.attempts, args.constLast().startsWith("split") ? 1 : 2);
        // The repetition's reply may have been the first sending's: a reply like it that follows
        // is not trusted, and the read is made again.
        const TransactionResult after = link_->modbus().read_certain(250, 27);
        QCOMPARE(after.registers, r.registers);
        QCOMPARE(after.attempts, 1);
    } else {
        link_->start_thread();
        QTRY_VERIFY_WITH_TIMEOUT(ws_->instrument_buttons_enabled(), 3000);
        // Past the one reconnection the recovery timer makes after start.
        QTest::qWait(t.recovery_ms + 2 * t.link_check_ms);
        QVERIFY(ws_->instrument_buttons_enabled());

        // The far end goes away (the adapter pulled out, the gateway restarting): the port closes
        // and the buttons are disabled at once.
        sim_.stop();
        QTRY_VERIFY_WITH_TIMEOUT(!link_->port_open(), 2000);
        QVERIFY(!ws_->instrument_buttons_enabled());
        // While it is away, the link keeps looking for it.
        QTest::qWait(3 * t.recovery_ms);
        QVERIFY(!ws_->instrument_buttons_enabled());
        const QString back = serial ? QStringLiteral("--link") : "--" + transport;
        const QString where = serial ? link_path_ : port.section(u':', -1);
        const QString again = sim_.start(QStringList{back, where} + args);
        QVERIFY(!again.isEmpty());
        if (!serial) QCOMPARE(again, printed);
        // Found again, identified and ready, without a word to the user.
        QTRY_VERIFY_WITH_TIMEOUT(ws_->instrument_buttons_enabled(), 10000);
        QVERIFY(link_->port_open());
        QCOMPARE(ws_->ident.code, QStringLiteral("0720"));
        QCOMPARE(link_->checked_port(), port);
        QTRY_VERIFY_WITH_TIMEOUT(!link_->busy(), 3000);
        link_->stop_link_check();
        QTRY_VERIFY_WITH_TIMEOUT(!link_->busy(), 3000);
        QVERIFY(link_->modbus().read(250, 27).ok());
    }
    QVERIFY(front_->messages.isEmpty());
}

void TestLink::open_named_port(const QString& port) {
    new_session();
    link_->cercacom();
    QCOMPARE(link_->check_saved_port(port), port);
    QCOMPARE(link_->checked_port(), port);
    QVERIFY(link_->ports().contains(port));
    link_->modbus().start_thread();
    QVERIFY(link_->impostacom());
    QCOMPARE(link_->port_setting(), port);
    link_->set_window_visible(true);
}

void TestLink::modbus_tcp_transactions_matched() {
    // A reply held back past its request's repetition arrives among the replies to later
    // requests: its transaction identifier gives it away, and no later request takes it.
    const LinkTiming t = short_timing();
    const QString port = sim_.start({"--mbtcp", "0", "--fault", QStringLiteral("hold@3:%1").arg(2 * t.attempt_ms)});
    QVERIFY(!port.isEmpty());
    open_named_port(port);
    QVERIFY(link_->probe().ok());
    const TransactionResult first = link_->modbus().read(250, 27);
    QVERIFY2(first.ok(), qPrintable(describe(first)));
    QCOMPARE(first.attempts, 2);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 3 * t.attempt_ms) {
        const TransactionResult r = link_->modbus().read(kLinkCheckRegister, 1);
        QVERIFY2(r.ok(), qPrintable(describe(r)));
        QCOMPARE(r.registers.size(), 1);
        QCOMPARE(r.attempts, 1);
    }
    QVERIFY(log_text().contains(QStringLiteral(" - Modbus TCP: risposta scartata")));
    QVERIFY(front_->messages.isEmpty());
}

void TestLink::gateway_not_yet_there() {
    // A gateway that nothing listens for yet: refused once with a message, then looked for again
    // without a word until it accepts.
    const LinkTiming t = short_timing();
    const QString address = sim_.start({"--tcp", "0"});
    QVERIFY(!address.isEmpty());
    sim_.stop();
    new_session();
    link_->cercacom();
    link_->set_window_visible(true);
    link_->start_thread();
    QVERIFY(!link_->choose_device_path(address));
    QCOMPARE(link_->checked_port(), address);
    QCOMPARE(front_->messages.size(), 1);
    QVERIFY2(front_->messages.first().contains(address), qPrintable(front_->messages.first()));
    QTest::qWait(4 * t.recovery_ms);
    QCOMPARE(front_->messages.size(), 1);
    QVERIFY(log_count(QStringLiteral(" - Porta: ") + address) >= 3);

    QCOMPARE(sim_.start({"--tcp", address.section(u':', -1)}), address);
    QTRY_VERIFY_WITH_TIMEOUT(ws_->instrument_buttons_enabled(), 5000);
    QCOMPARE(ws_->ident.code, QStringLiteral("0720"));
    QCOMPARE(front_->messages.size(), 1);
}

QTEST_GUILESS_MAIN(TestLink)
#include "test_link.moc"
