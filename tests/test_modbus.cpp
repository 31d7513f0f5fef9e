// Modbus frames and the reply handler, fed byte sequences directly.

#include "event_log.h"
#include "identification.h"
#include "link_timing.h"
#include "frame_trace.h"
#include "mbap.h"
#include "modbus_frame.h"
#include "network_port.h"
#include "paths.h"
#include "texts.h"
#include "reply_handler.h"
#include "register_map.h"
#include "reply_ledger.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace mixora;

// Registers QList<QByteArray> with Qt's meta-type system so that replies_data can use it as the
// "bursts" column, one entry per piece of input handed to the handler.
Q_DECLARE_METATYPE(QList<QByteArray>)

namespace {
// Hexadecimal digits; spaces are skipped.
QByteArray bytes(const char* hex) { return QByteArray::fromHex(QByteArray(hex)); }
// Takes the frame by value and returns it with append_crc's checksum added, so table rows can be
// written as frame bodies without CRC bytes.
QByteArray with_crc(QByteArray frame) {
    append_crc(frame);
    return frame;
}
// Builds a function-3 reply from slave 1: "0103", the byte count, count fill bytes, then the CRC.
// The CRC adds two bytes, so read_reply(54) is 59 bytes long, which is the "left" value of the
// accepted 54-byte rows in replies_data.
QByteArray read_reply(int count, char fill = 0x11) {
    QByteArray f = bytes("0103");
    f.append(char(count));
    f.append(QByteArray(count, fill));
    return with_crc(f);
}
} // namespace

// QtTest runs each private slot as a test, and each slot ending in _data fills the table for the
// slot of the same name without that suffix. dir_ lives as long as the test object, so the log
// file written under it stays readable for the whole run.
class TestModbus : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void frames_data();
    void frames();
    void strtohex_form();
    void program_time_constants();
    void expected_counts_data();
    void expected_counts();
    void replies_data();
    void replies();
    void trace_decoding_data();
    void trace_decoding();
    void trace_ring();
    void mbap_requests_data();
    void mbap_requests();
    void mbap_stream_data();
    void mbap_stream();
    void network_port_names_data();
    void network_port_names();
    void ledger_data();
    void ledger();

private:
    QString log_text();
    QTemporaryDir dir_;
};

// Runs before every other slot. It points the program folder at the temporary directory, so
// logfile.txt is created there and is removed together with the directory.
void TestModbus::initTestCase() {
    QVERIFY(dir_.isValid());
    set_program_folder(dir_.path());
}

// Returns the whole log, or an empty string if the file cannot be opened yet. replies() reads it
// before and after a row and keeps only the text added in between.
QString TestModbus::log_text() {
    QFile f(program_file(QStringLiteral("logfile.txt")));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromLocal8Bit(f.readAll());
}

// Each row gives the function, the start register, the register count, the write payload and the
// whole expected frame. For example, start 9500 appears as the big-endian bytes 25 1C. Rows with
// literal CRC bytes also check the checksum value, while rows built with with_crc check only the
// layout.
void TestModbus::frames_data() {
    QTest::addColumn<int>("function");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("count");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("frame");
    QTest::newRow("identification read") << 3 << 9500 << 6 << QByteArray() << bytes("0103251C00060F02");
    QTest::newRow("link check read") << 3 << 9600 << 1 << QByteArray() << bytes("01 03 25 80 00 01 8E EE");
    QTest::newRow("mailbox write 0 5 20") << 16 << 500 << 3 << bytes("000000050014")
                                          << bytes("01 10 01 F4 00 03 06 00 00 00 05 00 14 B6 64");
    QTest::newRow("largest activity read") << 3 << 250 << 27 << QByteArray() << with_crc(bytes("010300FA001B"));
    QTest::newRow("apply command") << 16 << 502 << 1 << bytes("0007") << with_crc(bytes("01 10 01 F6 00 01 02 00 07"));
}

// Function 3 builds a read frame and any other value builds a write frame. Comparing the spaced
// hex text makes a failure show the differing byte.
void TestModbus::frames() {
    QFETCH(int, function);
    QFETCH(int, start);
    QFETCH(int, count);
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, frame);
    const QByteArray built = function == 3 ? read_frame(uint16_t(start), uint8_t(count))
                                           : write_frame(uint16_t(start), uint8_t(count), data);
    QCOMPARE(built.toHex(' '), frame.toHex(' '));
    QVERIFY(crc_ok(built));
}

// strtohex writes each byte as a space followed by two upper-case hex digits, so 3 bytes give 9
// characters. The leading space lets the result follow a label directly, as in "Errore Modbus:".
void TestModbus::strtohex_form() {
    QCOMPARE(strtohex(bytes("0103FF")), QStringLiteral(" 01 03 FF"));
    QCOMPARE(strtohex(bytes("0103FF")).size(), 9);
    QCOMPARE(QStringLiteral("Errore Modbus:") + strtohex(read_frame(9500, 6)),
             QStringLiteral("Errore Modbus: 01 03 25 1C 00 06 0F 02"));
    // Flipping the low bit of the last CRC byte is enough for crc_ok to reject the frame.
    QVERIFY(crc_ok(bytes("019002CDC1")));
    QVERIFY(!crc_ok(bytes("019002CDC2")));
}

void TestModbus::program_time_constants() {
    // The program runs with these; only tests shorten them.
    const LinkTiming t;
    QCOMPARE(t.timeout_base_ms, 3000);
    // Worked numbers: attempt_ms = 3000 + 500 = 3500 and wait_ms = 4 × 3000 = 12000.
    QCOMPARE(t.attempt_ms, t.timeout_base_ms + 500);
    QCOMPARE(t.wait_ms, 4 * t.timeout_base_ms);
    // One budget: every attempt begins within the caller's wait, and the last is cut short by it.
    QCOMPARE(t.attempts, 4);
    QCOMPARE(t.retries(), 3);
    // Four attempts take 4 × 3500 = 14000 ms, which is at least 12000, while three take 10500,
    // which is under it. The fourth attempt therefore starts inside the wait and is cut short by
    // it.
    QVERIFY(t.attempts * t.attempt_ms >= t.wait_ms);
    QVERIFY((t.attempts - 1) * t.attempt_ms < t.wait_ms);
    QCOMPARE(t.gather_quiet_ms, 3);
    QCOMPARE(t.link_check_ms, 2000);
    QCOMPARE(t.recovery_ms, 3000);
}

// "variant" -1 means no identification is applied at all. "params" and "activity" are the byte
// counts expected for registers 100 and 250. For variant 7, release 11 raises them to 42 and 52,
// release 17 raises activity to 54, and release 20 raises params to 46.
void TestModbus::expected_counts_data() {
    QTest::addColumn<int>("variant");
    QTest::addColumn<int>("release");
    QTest::addColumn<int>("params");
    QTest::addColumn<int>("activity");
    QTest::newRow("variant 15") << 15 << 30 << 40 << 48;
    QTest::newRow("none") << -1 << 0 << 40 << 48;
    QTest::newRow("07 rel 10") << 7 << 10 << 40 << 48;
    QTest::newRow("07 rel 11") << 7 << 11 << 42 << 52;
    QTest::newRow("07 rel 16") << 7 << 16 << 42 << 52;
    QTest::newRow("07 rel 17") << 7 << 17 << 42 << 54;
    QTest::newRow("07 rel 19") << 7 << 19 << 42 << 54;
    QTest::newRow("07 rel 20") << 7 << 20 << 46 << 54;
}

void TestModbus::expected_counts() {
    QFETCH(int, variant);
    QFETCH(int, release);
    QFETCH(int, params);
    QFETCH(int, activity);
    Identification ident;
    // Packs the variant into the high byte and the release into the low byte, so variant 7 with
    // release 20 gives 0x0714.
    if (variant >= 0) ident.apply_identification(uint16_t((variant << 8) | release), 1);
    const Generation g = ident.generation();
    QCOMPARE(expected_byte_count(100, g).value_or(0), params);
    QCOMPARE(expected_byte_count(250, g).value_or(0), activity);
    // The link-check register 9600 yields -1 rather than a count. The reply tests accept a reply
    // of any length for it.
    QCOMPARE(expected_byte_count(9600, g).value_or(0), -1);
    // Register 700 has no expected count at all, so a reply to a read of it is refused by the
    // handler.
    QVERIFY(!expected_byte_count(700, g).has_value());
    // Registers only written are never read; only the program's blocks are acknowledged.
    QVERIFY(!expected_byte_count(201, g).has_value());
    QVERIFY(!expected_byte_count(500, g).has_value());
    // Acknowledgements are accepted only for these write targets, and are not accepted for the
    // read-only or unlisted registers checked next.
    for (int reg : {100, 150, 200, 201, 209, 250, 251, 500, 502, 600, 1400}) QVERIFY(write_ack_accepted(uint16_t(reg)));
    for (int reg : {0, 1101, 9500, 9600, 208, 503}) QVERIFY(!write_ack_accepted(uint16_t(reg)));
}

// Each row publishes one request. Its bursts are appended to the receive buffer one at a time,
// with handle() called after each one, and each call must return the listed outcome. "accepted" is
// what state.accepted reports for the request afterwards, and "logged" is the expected end of the
// single log line added, or empty when nothing may be logged.
void TestModbus::replies_data() {
    QTest::addColumn<int>("function");
    QTest::addColumn<int>("reg");
    QTest::addColumn<QList<QByteArray>>("bursts");
    QTest::addColumn<QList<int>>("outcomes");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("left");     // bytes left in the receive buffer: an accepted read's reply
    QTest::addColumn<QString>("logged");

    using O = ReplyOutcome;
    // Register 250 expects 54 bytes under variant 07 release 20, which is the identification
    // replies() applies, so this block has the right count.
    const QByteArray block = read_reply(54);
    QTest::newRow("read in one burst") << 3 << 250 << QList<QByteArray>{block} << QList<int>{int(O::Accepted)}
                                       << true << 59 << QString();
    QTest::newRow("read split in two bursts")
        << 3 << 250 << QList<QByteArray>{block.left(20), block.mid(20)}
        << QList<int>{int(O::Incomplete), int(O::Accepted)} << true << 59 << QString();
    // Two bytes cannot yet show a byte count, so the handler waits and leaves both bytes in the
    // buffer.
    QTest::newRow("fewer than four bytes") << 3 << 250 << QList<QByteArray>{bytes("0103")}
                                           << QList<int>{int(O::Incomplete)} << false << 2 << QString();
    // Holds 48 bytes where 54 are expected. The first burst reports CountMismatch and stays
    // buffered, and once the second burst is joined to it the bytes fail the CRC and the buffer
    // ends empty.
    const QByteArray short_block = read_reply(48);
    QTest::newRow("wrong count kept, repetition fails the CRC")
        << 3 << 250 << QList<QByteArray>{short_block, short_block}
        << QList<int>{int(O::CountMismatch), int(O::CrcFailed)} << true << 0 << QString();
    // Flips one bit of the last CRC byte, so only the checksum is wrong.
    QByteArray bad = block;
    bad[bad.size() - 1] = char(bad.at(bad.size() - 1) ^ 1);
    QTest::newRow("bad CRC") << 3 << 250 << QList<QByteArray>{bad} << QList<int>{int(O::CrcFailed)} << true << 0
                             << QString();
    // 0x90 is 0x80 | 16, an exception to function 16 with code 2. The handler logs it with the
    // function and the code and settles the request.
    QTest::newRow("exception to a write") << 16 << 500 << QList<QByteArray>{bytes("019002CDC1")}
                                          << QList<int>{int(O::Exception)} << true << 0
                                          << QStringLiteral("Errore: Rx CMD:16(16) Errore:2");
    // With code 0 the exception is still reported and logged, but the request is not marked
    // accepted.
    QTest::newRow("exception code 0 goes on waiting")
        << 16 << 500 << QList<QByteArray>{with_crc(bytes("019000"))} << QList<int>{int(O::Exception)} << false << 0
        << QStringLiteral("Errore: Rx CMD:16(16) Errore:0");
    // An instrument refusing a read says so: not a CRC failure, not a time-out.
    QTest::newRow("exception to a read")
        << 3 << 9500 << QList<QByteArray>{with_crc(bytes("018302"))} << QList<int>{int(O::Exception)} << true << 0
        << QStringLiteral("Errore: Rx CMD:3(3) Errore:2");
    // The five exception bytes arrive in three pieces. Only the piece that completes the frame
    // yields Exception, and the earlier pieces report Incomplete.
    QTest::newRow("exception to a read split")
        << 3 << 250 << QList<QByteArray>{bytes("0183"), bytes("02"), bytes("C0F1")}
        << QList<int>{int(O::Incomplete), int(O::Incomplete), int(O::Exception)} << true << 0
        << QStringLiteral("Errore: Rx CMD:3(3) Errore:2");
    QTest::newRow("exception with a bad CRC") << 3 << 250 << QList<QByteArray>{bytes("018302C0F2")}
                                              << QList<int>{int(O::CrcFailed)} << true << 0 << QString();
    // A function-16 exception does not answer a pending read, so it is refused without a log
    // entry.
    QTest::newRow("exception of another function")
        << 3 << 250 << QList<QByteArray>{bytes("019002CDC1")} << QList<int>{int(O::Refused)} << false << 0 << QString();
    // A frame addressed to slave 2 is dropped and removed from the buffer.
    QTest::newRow("another slave") << 3 << 250 << QList<QByteArray>{with_crc(bytes("0203020000"))}
                                   << QList<int>{int(O::Dropped)} << false << 0 << QString();
    // The link-check read accepts a 4-byte reply, and the reply stays whole in the buffer: 3 + 4 +
    // 2 = 9 bytes.
    QTest::newRow("link check takes any count") << 3 << 9600 << QList<QByteArray>{read_reply(4)}
                                                << QList<int>{int(O::Accepted)} << true << 9 << QString();
    // The reply is refused but its 7 bytes are left in the buffer.
    QTest::newRow("register not read by the program") << 3 << 700 << QList<QByteArray>{read_reply(2)}
                                                      << QList<int>{int(O::Refused)} << false << 7 << QString();
    // The acknowledgement echoes register 0x01F4 (500) and count 3. An accepted acknowledgement
    // stays in the buffer, 8 bytes with its CRC.
    const QByteArray ack = with_crc(bytes("011001F40003"));
    QTest::newRow("write acknowledged") << 16 << 500 << QList<QByteArray>{ack} << QList<int>{int(O::Accepted)} << true
                                        << 8 << QString();
    QTest::newRow("write acknowledgement split")
        << 16 << 500 << QList<QByteArray>{ack.left(4), ack.mid(4)}
        << QList<int>{int(O::Incomplete), int(O::Accepted)} << true << 8 << QString();
    // Register 600 (0x0258) passes write_ack_accepted, yet its acknowledgement is refused because
    // the pending write targets 500.
    QTest::newRow("acknowledgement of another register")
        << 16 << 500 << QList<QByteArray>{with_crc(bytes("01 10 02 58 00 0C"))}
        << QList<int>{int(O::Refused)} << false << 0 << QString();
    // An acknowledgement arriving while a read of 250 is pending is refused and dropped from the
    // buffer.
    QTest::newRow("late acknowledgement while a read is pending")
        << 3 << 250 << QList<QByteArray>{ack} << QList<int>{int(O::Refused)} << false << 0 << QString();
    // What the registers mean (here an empty recipe name) is the caller's to judge.
    QTest::newRow("read reply kept whole for the caller") << 3 << 200 << QList<QByteArray>{read_reply(24, 0)}
                                                          << QList<int>{int(O::Accepted)} << true << 29 << QString();
    // A reply for a request nobody waits for any more is not taken as an answer.
    QTest::newRow("late reply not decoded") << 3 << -250 << QList<QByteArray>{block} << QList<int>{int(O::Late)}
                                            << true << 59 << QString();
}

// Publishes one request for the row's function and register, then feeds the bursts and checks each
// outcome, the accepted flag, the bytes left in the buffer and the log. A negative register in the
// table means nobody waits: waiting_seq is left unset and the handler reports Late, yet the reply
// stays in the buffer and the request still counts as accepted.
void TestModbus::replies() {
    QFETCH(int, function);
    QFETCH(int, reg);
    QFETCH(QList<QByteArray>, bursts);
    QFETCH(QList<int>, outcomes);
    QFETCH(bool, accepted);
    QFETCH(int, left);
    QFETCH(QString, logged);
    const bool caller_waits = reg >= 0; // a negative register: the caller has given up
    reg = std::abs(reg);

    Identification ident;
    ident.apply_identification(0x0714, 1); // variant 07 release 20
    LinkState state;
    ReplyHandler handler(state, ident);
    // Writes use count 3 with an empty payload. Only the register and count are needed to check an
    // acknowledgement such as 01 10 01 F4 00 03.
    const QByteArray frame = function == 3 ? read_frame(uint16_t(reg), 1) : write_frame(uint16_t(reg), 3, {});
    const uint64_t seq = state.publish(frame, uint16_t(function), uint16_t(reg));
    if (caller_waits) state.waiting_seq = seq;
    // The log is read after publish, so only lines written by handle() count toward "logged".
    const QString log_before = log_text();

    for (int i = 0; i < bursts.size(); ++i) {
        state.rx.append(bursts[i]);
        QCOMPARE(int(handler.handle()), outcomes.value(i));
    }
    QCOMPARE(state.accepted(seq), accepted);
    QCOMPARE(int(state.rx.size()), left);
    // Cutting at the old length works because the log is only appended to during a row.
    const QString added = log_text().mid(log_before.size());
    if (logged.isEmpty()) {
        QVERIFY2(added.isEmpty(), qPrintable(added));
    } else {
        QVERIFY2(added.trimmed().endsWith(QStringLiteral(" - ") + logged), qPrintable(added));
        // Exactly one newline means the handler wrote one line, not one per burst.
        QCOMPARE(added.count(u'\n'), 1);
    }
}

// from_master selects how the same bytes are read. A function-16 frame from the master is
// described as "write 500 x3", while the 6-byte echo from the slave is an "ack". Only the slave-2
// row carries a "slave" prefix.
void TestModbus::trace_decoding_data() {
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<bool>("from_master");
    QTest::addColumn<QString>("decoded");
    QTest::newRow("read request") << bytes("0103251C00060F02") << true << "fn 3 read 9500 x6, CRC ok";
    QTest::newRow("write request") << bytes("011001F4000306000000050014B664") << true << "fn 16 write 500 x3, CRC ok";
    QTest::newRow("read reply") << read_reply(54) << false << "fn 3 reply 54 bytes, CRC ok";
    QTest::newRow("write acknowledgement") << with_crc(bytes("011001F40003")) << false << "fn 16 ack 500 x3, CRC ok";
    QTest::newRow("exception") << bytes("019002CDC1") << false << "fn 16 exception 2, CRC ok";
    QByteArray bad = read_reply(4);
    bad[bad.size() - 1] = char(bad.at(bad.size() - 1) ^ 1);
    QTest::newRow("bad CRC") << bad << false << "fn 3 reply 4 bytes, CRC BAD";
    QTest::newRow("another slave") << with_crc(bytes("0203020000")) << false << "slave 2 fn 3 reply 2 bytes, CRC ok";
    QTest::newRow("too short") << bytes("0103") << false << "frame too short";
}

void TestModbus::trace_decoding() {
    QFETCH(QByteArray, frame);
    QFETCH(bool, from_master);
    QFETCH(QString, decoded);
    QCOMPARE(describe_frame(frame, from_master), decoded);
    // The entry is built with its kind taken from from_master and the frame as its bytes.
    // trace_line must show the hex dump, three spaces, then the description.
    const TraceEntry e{1, 0, from_master ? TraceEntry::Sent : TraceEntry::Received, frame, 0};
    QVERIFY(trace_line(e).contains(strtohex(frame) + "   " + decoded));
}

// With capacity 3, seven single-byte frames 0..6 leave 4, 5 and 6. since(seq) returns only entries
// newer than seq, so since(0) returns all of them and since(all[1].seq) returns only the last.
void TestModbus::trace_ring() {
    // Bounded: the newest entries stay, in order, however many frames went by.
    FrameTrace trace(3);
    for (int i = 0; i < 7; ++i) trace.add(TraceEntry::Sent, QByteArray(1, char(i)));
    QCOMPARE(trace.size(), 3);
    const QVector<TraceEntry> all = trace.since(0);
    QCOMPARE(all.size(), 3);
    QCOMPARE(all[0].bytes, QByteArray(1, char(4)));
    QCOMPARE(all[2].bytes, QByteArray(1, char(6)));
    QCOMPARE(trace.since(all[1].seq).size(), 1);
    // A Retry entry with no bytes and function 3 is rendered as "repeating fn 3". since(last_seq()
    // - 1).last() picks out that newest entry.
    trace.add(TraceEntry::Retry, {}, 3);
    QVERIFY(trace_line(trace.since(trace.last_seq() - 1).last()).contains("repeating fn 3"));
    trace.clear();
    QVERIFY(trace.since(0).isEmpty());
}

// The MBAP length counts the unit byte plus the PDU. The identification PDU 03 25 1C 00 06 is 5
// bytes, giving 6, and the 12-byte write PDU gives 13 (0x0D).
void TestModbus::mbap_requests_data() {
    QTest::addColumn<QByteArray>("rtu");
    QTest::addColumn<int>("transaction");
    QTest::addColumn<int>("unit");
    QTest::addColumn<QByteArray>("mbap");
    // The address and the CRC give way to the header; the length counts the unit and the PDU.
    QTest::newRow("identification read") << bytes("0103251C00060F02") << 1 << 1 << bytes("0001 0000 0006 01 03251C0006");
    QTest::newRow("write of 3 registers, unit 5, transaction 0x1234")
        << bytes("011001F40003060000000500 14B664") << 0x1234 << 5
        << bytes("1234 0000 000D 05 1001F40003060000000500 14");
}

// The round trip passes address 1 to rtu_from_pdu whatever the unit was, which is why the unit-5
// row still ends as a frame starting with 01.
void TestModbus::mbap_requests() {
    QFETCH(QByteArray, rtu);
    QFETCH(int, transaction);
    QFETCH(int, unit);
    QFETCH(QByteArray, mbap);
    QCOMPARE(mbap_from_rtu(rtu, uint16_t(transaction), uint8_t(unit)).toHex(' '), mbap.toHex(' '));
    // And back: the PDU with the address and a CRC is the RTU frame again.
    QByteArray stream = mbap;
    const QList<MbapMessage> back = take_mbap_messages(stream);
    QCOMPARE(back.size(), 1);
    QCOMPARE(back[0].transaction, uint16_t(transaction));
    QCOMPARE(back[0].unit, uint8_t(unit));
    QCOMPARE(rtu_from_pdu(1, back[0].pdu).toHex(' '), rtu.toHex(' '));
}

// take_mbap_messages removes whole messages from the front of the stream and keeps an incomplete
// tail. With garbage, the rows show the bad bytes removed and the flag raised.
void TestModbus::mbap_stream_data() {
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QList<int>>("transactions"); // of the whole messages taken
    QTest::addColumn<int>("left");                // bytes kept for what is still to come
    QTest::addColumn<bool>("garbage");
    const QByteArray reply = bytes("0007 0000 0005 01 03 02 0102");
    QTest::newRow("one reply") << reply << QList<int>{7} << 0 << false;
    QTest::newRow("header only") << reply.left(7) << QList<int>{} << 7 << false;
    QTest::newRow("half a header") << reply.left(3) << QList<int>{} << 3 << false;
    // 12 + 9 bytes form two whole messages, where the second has length 3 (unit, 83, 02), and the
    // 9-byte start of a third is kept.
    QTest::newRow("two replies in one piece and the start of a third")
        << reply + bytes("0008 0000 0003 01 8302") + reply.left(9) << QList<int>{7, 8} << 9 << false;
    QTest::newRow("not protocol 0") << bytes("A55A C33C 9669 0FF0") << QList<int>{} << 0 << true;
    // A length of 1 covers only the unit byte, which is less than a unit plus a function code, so
    // it counts as garbage.
    QTest::newRow("length below a unit and a function") << bytes("0001 0000 0001 01") << QList<int>{} << 0 << true;
    QTest::newRow("length beyond any PDU") << bytes("0001 0000 00FF 01 03") << QList<int>{} << 0 << true;
    // The reply is still taken, and the noise after it is discarded and flagged.
    QTest::newRow("a reply, then noise") << reply + bytes("A55AC33C96690FF0") << QList<int>{7} << 0 << true;
}

// The stream is passed by reference and shrinks by every byte consumed. seen_garbage reports
// whether anything was thrown away.
void TestModbus::mbap_stream() {
    QFETCH(QByteArray, stream);
    QFETCH(QList<int>, transactions);
    QFETCH(int, left);
    QFETCH(bool, garbage);
    bool seen_garbage = false;
    QList<int> taken;
    for (const MbapMessage& m : take_mbap_messages(stream, &seen_garbage)) taken << m.transaction;
    QCOMPARE(taken, transactions);
    QCOMPARE(int(stream.size()), left);
    QCOMPARE(seen_garbage, garbage);
}

void TestModbus::network_port_names_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("network");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("modbus_tcp");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("unit");
    QTest::newRow("transparent") << "tcp://127.0.0.1:15020" << true << true << false << "127.0.0.1" << 15020 << 1;
    QTest::newRow("Modbus TCP, unit 1 unless given") << "mbtcp://gw-3.plant:502" << true << true << true << "gw-3.plant" << 502 << 1;
    QTest::newRow("Modbus TCP, unit given") << "mbtcp://10.0.0.7:502/17" << true << true << true << "10.0.0.7" << 502 << 17;
    // The brackets around an IPv6 host are removed from the host that is returned.
    QTest::newRow("IPv6 in brackets") << "tcp://[::1]:4001" << true << true << false << "::1" << 4001 << 1;
    QTest::newRow("upper-case scheme") << "MBTCP://host:502/2" << true << true << true << "host" << 502 << 2;
    QTest::newRow("no port") << "tcp://127.0.0.1" << true << false << false << "" << 0 << 0;
    QTest::newRow("port 0") << "tcp://127.0.0.1:0" << true << false << false << "" << 0 << 0;
    QTest::newRow("port beyond 65535") << "tcp://127.0.0.1:70000" << true << false << false << "" << 0 << 0;
    QTest::newRow("unit on a transparent gateway") << "tcp://127.0.0.1:502/1" << true << false << false << "" << 0 << 0;
    QTest::newRow("unit 0") << "mbtcp://127.0.0.1:502/0" << true << false << false << "" << 0 << 0;
    QTest::newRow("unit 256") << "mbtcp://127.0.0.1:502/256" << true << false << false << "" << 0 << 0;
    QTest::newRow("space in the host") << "tcp://my host:502" << true << false << false << "" << 0 << 0;
    QTest::newRow("a device path") << "/dev/ttyUSB0" << false << false << false << "" << 0 << 0;
    QTest::newRow("another scheme") << "udp://127.0.0.1:502" << false << false << false << "" << 0 << 0;
}

// Names that are not network ports stop after the first check. Invalid network names must yield no
// port and the T_IndirizzoNonValido text with the name filled in.
void TestModbus::network_port_names() {
    QFETCH(QString, name);
    QFETCH(bool, network);
    QFETCH(bool, valid);
    QFETCH(bool, modbus_tcp);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(int, unit);
    QCOMPARE(is_network_port(name), network);
    if (!network) return;
    QString why;
    const std::optional<NetworkPort> p = parse_network_port(name, &why);
    QCOMPARE(p.has_value(), valid);
    if (!valid) {
        QCOMPARE(why, text(T_IndirizzoNonValido).arg(name));
        return;
    }
    QCOMPARE(p->kind == NetworkPort::Kind::ModbusTcp, modbus_tcp);
    QCOMPARE(p->host, host);
    QCOMPARE(int(p->port), port);
    QCOMPARE(int(p->unit), unit);
}


// Verdict meanings follow from the rows. A reply is trusted when it can only belong to the waiting
// request, doubtful when an earlier unanswered sending of the same shape could also have sent it,
// late when only such an owed sending explains it, and stray when nothing does.
void TestModbus::ledger_data() {
    // Steps: "s SEQ R REG COUNT" / "s SEQ W REG COUNT" a sending; "r WAITING R COUNT",
    // "r WAITING W REG COUNT" or "r WAITING E FUNCTION" a reply while WAITING (0: none) waits;
    // "t MS" time passing. Each reply's verdict is listed in order.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("verdicts");
    QTest::newRow("one request, its reply") << QStringList{"s 1 R 209 3", "r 1 R 3"} << QStringList{"trusted"};
    QTest::newRow("repeated request: both replies are its own")
        << QStringList{"s 1 R 209 3", "s 1 R 209 3", "r 1 R 3", "r 1 R 3"} << QStringList{"trusted", "trusted"};
    // The second sending of seq 1 still owes a 3-register reply, so seq 3's reply is doubtful.
    // After that, no sending explains a further reply of the same shape with nothing waiting, so
    // it is stray.
    QTest::newRow("reply a given-up sending could have sent")
        << QStringList{"s 1 R 209 3", "s 1 R 209 3", "r 1 R 3", "s 2 W 500 3", "r 2 W 500 3", "s 3 R 209 3",
                       "r 3 R 3", "r 0 R 3"}
        << QStringList{"trusted", "trusted", "doubtful", "stray"};
    // While the write of seq 2 waits, a read reply can only come from the owed read of seq 1, so
    // it is late. The write's own acknowledgement is still trusted.
    QTest::newRow("late reply of another shape is ignored")
        << QStringList{"s 1 R 209 3", "s 1 R 209 3", "r 1 R 3", "s 2 W 500 3", "r 2 R 3", "r 2 W 500 3"}
        << QStringList{"trusted", "late", "trusted"};
    QTest::newRow("late reply with nothing waiting")
        << QStringList{"s 1 W 500 3", "s 1 W 500 3", "r 1 W 500 3", "r 0 W 500 3"} << QStringList{"trusted", "late"};
    QTest::newRow("reply no sending explains") << QStringList{"s 1 R 209 3", "r 1 R 3", "r 0 R 3", "s 2 R 200 12", "r 2 R 3"}
                                               << QStringList{"trusted", "stray", "stray"};
    // An exception carries no register or count, so any owed sending of function 3 could have
    // produced it.
    QTest::newRow("an exception names only its function")
        << QStringList{"s 1 R 209 3", "s 1 R 209 3", "r 1 R 3", "s 2 R 200 12", "r 2 E 3"}
        << QStringList{"trusted", "doubtful"};
    // The owed acknowledgement names register 500, so an acknowledgement naming 209 can only be
    // the waiting write's.
    QTest::newRow("acknowledgements of other registers are told apart")
        << QStringList{"s 1 W 500 3", "s 1 W 500 3", "r 1 W 500 3", "s 2 W 209 3", "r 2 W 209 3"}
        << QStringList{"trusted", "trusted"};
    // 8000 ms is more than the 7000 ms keep time set in ledger(), so the owed sending is forgotten
    // and the next reply is trusted.
    QTest::newRow("a sending owed past its time is lost")
        << QStringList{"s 1 R 209 3", "s 1 R 209 3", "r 1 R 3", "t 8000", "s 2 R 209 3", "r 2 R 3"}
        << QStringList{"trusted", "trusted"};
    // The link-check sending is recorded with length -1, so it could explain a reply of any
    // length.
    QTest::newRow("a link-check read takes any count")
        << QStringList{"s 1 R 9600 1", "s 1 R 9600 1", "r 1 R 1", "s 2 R 209 3", "r 2 R 3"}
        << QStringList{"trusted", "doubtful"};
}

// Replays each row's steps through one ledger, with time advanced only by "t" steps, and collects
// the verdict names of the replies in order. Identification is left as constructed, so expected
// counts come from its default generation.
void TestModbus::ledger() {
    QFETCH(QStringList, steps);
    QFETCH(QStringList, verdicts);
    const Identification ident;
    ReplyLedger ledger;
    ledger.set_keep_ms(7000);
    qint64 now = 0;
    QStringList seen;
    for (const QString& step : steps) {
        const QStringList w = step.split(u' ');
        if (w[0] == "t") {
            now += w[1].toInt();
            continue;
        }
        const uint64_t seq = w[1].toULongLong();
        QByteArray frame;
        if (w[0] == "s") {
            const uint16_t reg = uint16_t(w[3].toInt());
            const int count = w[4].toInt();
            const std::optional<int> expected = expected_byte_count(reg, ident.generation());
            frame = w[2] == "R" ? read_frame(reg, uint8_t(count)) : write_frame(reg, uint8_t(count), QByteArray(2 * count, 0));
            // A write acknowledgement is 8 bytes. A read is recorded with its expected byte count
            // plus 5, because read_reply adds 3 header bytes and 2 CRC bytes, and with -1 when the
            // count is -1 or unknown.
            ledger.sent(seq, frame, w[2] == "W" ? 8 : expected && *expected >= 0 ? *expected + 5 : -1, now);
            continue;
        }
        // "R n" gives a reply with n registers, "W reg n" gives the first six bytes of the write
        // frame plus a CRC, and "E f" gives exception code 2 to function f.
        if (w[2] == "R") frame = read_reply(2 * w[3].toInt());
        else if (w[2] == "W") frame = with_crc(write_frame(uint16_t(w[3].toInt()), uint8_t(w[4].toInt()), {}).left(6));
        else frame = with_crc(QByteArray::fromHex("01") + char(0x80 | w[3].toInt()) + char(2));
        // Turns the verdict into a name by its integer value, so the order must match the order of
        // the verdict values.
        static const QStringList names{"trusted", "doubtful", "late", "stray"};
        seen << names[int(ledger.received(frame, seq, now))];
    }
    QCOMPARE(seen, verdicts);
}

QTEST_GUILESS_MAIN(TestModbus)
#include "test_modbus.moc"
