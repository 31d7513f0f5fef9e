#pragma once
// The Modbus RTU master on the user-interface thread: the serial port, reply gathering with TRx,
// the reply handler and ModbusTransaction. The supervision thread sends and repeats the requests.

#include "link_state.h"
#include "reply_handler.h"

#include <QObject>
#include <QSerialPort>
#include <QTimer>
#include <QVector>

class QEventLoop;

namespace mixora {

class Front;
class FrameTrace;
class TThgestioneseriale;
struct Identification;

// How a transaction ended.
enum class Outcome {
    Answered,  // an accepted reply; for a read its decoder has run
    TimedOut,  // no valid reply within the caller's wait
    CrcFailed, // a reply whose CRC did not match
    Exception, // the instrument refused the request (exception_code says why)
    Refused,   // a reply the handler or the decoder did not take
    Stopped,   // the program is closing
    Busy,      // another transaction was in progress, or the request was malformed
};

struct TransactionResult {
    Outcome outcome = Outcome::TimedOut;
    int exception_code = 0;
    bool ok() const { return outcome == Outcome::Answered; }
};

// For the event log: "timed out", "exception 2", ...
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
    ModbusLink(const Identification& ident, Front& front, const LinkTiming& timing = {},
               QObject* parent = nullptr);
    ~ModbusLink() override;

    const LinkTiming& timing() const { return state_.timing; }

    // Opens `location` (a device name or path) at 115200 8N1, no flow control, DTR and RTS
    // inactive; on failure returns false and port_error() says why.
    bool open_port(const QString& location);
    void close_port();
    bool port_open() const { return port_->isOpen(); }
    QString port_error() const { return port_error_; }
    // The last opening failed because another program holds the port.
    bool port_in_use() const { return port_in_use_; }

    // The values a function-16 request sends, two bytes a register, high byte first.
    QByteArray& tx_data() { return state_.tx_data; }
    void set_tx_registers(const QVector<uint16_t>& values);

    // One request and its reply: true when an accepted reply arrived within the caller's wait
    // (for function 3 its decoder has run). Not re-entrant: a call during another returns false.
    bool ModbusTransaction(uint8_t function, uint16_t start, int count) { return transact(function, start, count).ok(); }
    // The same, saying how it ended.
    TransactionResult transact(uint8_t function, uint16_t start, int count);
    bool in_transaction() const { return in_transaction_; }

    void set_decoder(uint16_t reg, Decoder decoder) { handler_.set_decoder(reg, std::move(decoder)); }
    void set_quiet_errors(bool quiet) { state_.quiet_errors = quiet; }
    bool quiet_errors() const { return state_.quiet_errors; }

    void start_thread();
    // Sets the stop flag: every wait ends at once and the supervision thread finishes.
    void shutdown();
    bool stopping() const { return state_.stopping(); }

    // Reply gathering: bytes received, and the TRx step. A frame whose length its first bytes tell
    // is judged as soon as it is whole; anything else once the line has been quiet for TRx.
    void on_bytes_received();
    void on_gather_timer();

    LinkState& state() { return state_; }
    const LinkCounters& counters() const { return counters_; }
    // Frames sent and received, repetitions and requests given up go to `trace` while it is set.
    void set_trace(FrameTrace* trace) { trace_ = trace; }
    QSerialPort& port() { return *port_; }

signals:
    void link_lost();          // a link-check read was given up after its last attempt
    void port_failed();        // the port reported its device gone and was closed
    void transaction_ended();  // emitted when a transaction returns

private:
    void end_wait_if_done();
    void run_handler();

    LinkState state_;
    const Identification& ident_;
    Front& front_;
    ReplyHandler handler_;
    QSerialPort* port_;
    QTimer TRx;
    TThgestioneseriale* thread_ = nullptr;
    QString port_error_;
    bool port_in_use_ = false;
    bool in_transaction_ = false;
    QEventLoop* wait_loop_ = nullptr;
    uint64_t wait_seq_ = 0;
    uint64_t exhausted_seq_ = 0;
    ReplyOutcome last_reply_ = ReplyOutcome::Empty;
    LinkCounters counters_;
    FrameTrace* trace_ = nullptr; // what the handler made of the waited-for reply
};

} // namespace mixora
