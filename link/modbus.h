#pragma once
// The Modbus RTU master on the user-interface thread: the port (a serial line or a gateway on the
// network, see transport.h), reply gathering with TRx, the reply handler and the transaction,
// which returns what became of the request as a value.
// The supervision thread sends and repeats the requests. Nothing here talks to the user: the link
// reports its state as signals and its results as values.

#include "link_state.h"
#include "modbus_frame.h"
#include "reply_handler.h"
#include "reply_ledger.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <memory>
#include <QVector>

class QEventLoop;

namespace mixora {

class FrameTrace;
class TThgestioneseriale;
class Transport;
struct Identification;

using Registers = QVector<uint16_t>;

// How a transaction ended.
enum class Outcome {
    Answered,  // an accepted reply: for a read, `registers` holds its data
    TimedOut,  // no valid reply within the transaction's budget
    CrcFailed, // a reply whose CRC did not match
    Exception, // the instrument refused the request (exception_code says why)
    Refused,   // replies came, but none was an answer to this request
    Stopped,   // the program is closing, or the link was shut down
    Busy,      // another transaction was in progress
    Malformed, // the request itself was wrong (function, count or data): nothing was sent
    Uncertain, // a reply came that a request given up earlier may have sent: the request is to be
               // made again (with its select, if it has one)
};

// One request and what became of it.
struct TransactionResult {
    Outcome outcome = Outcome::TimedOut;
    int exception_code = 0;
    uint8_t function = 0;
    uint16_t reg = 0;
    Registers registers; // the reply's registers, for an answered read
    int attempts = 0;    // how many times the request went on the line
    qint64 ms = 0;       // from the request to the outcome
    bool ok() const { return outcome == Outcome::Answered; }
};

// For the event log: "no reply after 4 attempts", "exception 2", ...
QString describe(const TransactionResult& result);

// What went over the line since the link was made: for the benchmarks and the status bar.
struct LinkCounters {
    uint64_t transactions = 0;
    uint64_t frames_sent = 0;     // repetitions included
    uint64_t bytes_sent = 0;
    uint64_t bytes_received = 0;
};

class ModbusLink : public QObject {
    Q_OBJECT
public:
    explicit ModbusLink(const Identification& ident, const LinkTiming& timing = {}, QObject* parent = nullptr);
    ~ModbusLink() override;

    const LinkTiming& timing() const { return state_.timing; }

    // Opens `location`: a serial device (a name or a path) at 115200 8N1, no flow control, DTR and
    // RTS inactive, or a gateway (tcp://HOST:PORT, mbtcp://HOST:PORT[/UNIT]); on failure returns
    // false and port_error() says why.
    bool open_port(const QString& location);
    void close_port();
    bool port_open() const;
    QString port_error() const { return port_error_; }
    // The last opening failed because another program holds the port.
    bool port_in_use() const { return port_in_use_; }

    // The values a function-16 request sends, two bytes a register, high byte first.
    QByteArray& tx_data() { return state_.tx_data; }
    void set_tx_registers(const QVector<uint16_t>& values);

    // One request and its reply. For function 16 the values are in tx_data. The wait and the
    // repetitions are one budget (LinkTiming::wait_ms); when it returns, the request is withdrawn:
    // nothing of it goes on the line again. Not re-entrant: a call during another returns Busy.
    TransactionResult transact(uint8_t function, uint16_t start, int count);
    TransactionResult read(uint16_t start, int count) { return transact(kReadHolding, start, count); }
    // A read made again, a few times at most, while its reply may have been an earlier request's.
    TransactionResult read_certain(uint16_t start, int count);
    TransactionResult write(uint16_t start, const Registers& values);
    // A transaction, or the connection to a gateway, is in progress.
    bool in_transaction() const { return in_transaction_ || opening_; }
    // Replies not trusted since the link was made: those that may have been an earlier request's
    // (the transaction waiting then ends Uncertain) and those no request explains (strays). A read
    // during which either count grew is made again.
    uint64_t doubts() const { return doubts_; }
    uint64_t strays() const { return strays_; }
    // Before a request is made again after a doubtful reply: waits for the replies still owed to
    // requests given up, until each has come or two attempts' time has passed since it was sent
    // (then it is taken as lost).
    void settle();

    void start_thread();
    // Sets the stop flag: every wait ends at once and the supervision thread finishes.
    void shutdown();
    bool stopping() const { return state_.stopping(); }

    // Reply gathering: bytes received, and the TRx step. A frame whose length its first bytes tell
    // is judged as soon as it is whole; anything else once the line has been quiet for TRx. Over
    // a network only the length counts.
    void on_bytes_received();
    void on_gather_timer();

    LinkState& state() { return state_; }
    const LinkCounters& counters() const { return counters_; }
    // Frames sent and received, repetitions and requests given up go to `trace` while it is set.
    void set_trace(FrameTrace* trace) { trace_ = trace; }

signals:
    // The request on the line went unanswered and goes again (`repetition` of `repetitions`).
    void retrying(int repetition, int repetitions);
    // True while requests are being repeated: the line is not answering as it should.
    void repeating(bool on);
    void port_failed();        // the device went away or the gateway closed the connection
    void transaction_ended();  // emitted when a transaction returns

private:
    void end_wait_if_done();
    void run_handler();
    void take_whole_frames();
    void judge_frame();
    int reply_length(const Request& req) const;

    LinkState state_;
    const Identification& ident_;
    ReplyHandler handler_;
    std::unique_ptr<Transport> transport_; // the port opened last; none before the first opening
    ReplyLedger ledger_;
    QElapsedTimer uptime_;
    QByteArray answer_; // the accepted reply of the waiting request
    uint64_t doubts_ = 0;
    uint64_t strays_ = 0;
    QTimer TRx;
    TThgestioneseriale* thread_ = nullptr;
    QString port_error_;
    bool port_in_use_ = false;
    bool in_transaction_ = false;
    bool opening_ = false;
    QEventLoop* wait_loop_ = nullptr;
    QEventLoop* settle_loop_ = nullptr;
    uint64_t wait_seq_ = 0;
    uint64_t exhausted_seq_ = 0;
    ReplyOutcome last_reply_ = ReplyOutcome::Empty; // what the handler made of the waited-for reply
    LinkCounters counters_;
    FrameTrace* trace_ = nullptr;
};

} // namespace mixora
