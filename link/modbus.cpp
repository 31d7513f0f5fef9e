/*
 * Runs the link's side on the user-interface thread. transact publishes a frame in the shared
 * LinkState, where the thread made by start_thread sends and repeats it. The hooks queue each step
 * back onto this object's thread, and transact waits in a nested event loop. Received bytes go
 * from on_bytes_received or on_gather_timer through take_whole_frames or run_handler to
 * judge_frame. judge_frame checks each whole frame against the ledger of sent requests, then
 * passes it to the reply handler. last_reply_ and answer_ carry the verdict back to transact, and
 * settle waits out the replies still owed to requests that were given up.
 */
#include "modbus.h"

#include "event_log.h"
#include "frame_trace.h"
#include "identification.h"
#include "modbus_frame.h"
#include "network_port.h"
#include "serial_transport.h"
#include "tcp_transport.h"
#include "transmitter.h"

#include <QElapsedTimer>
#include <QEventLoop>

namespace mixora {

QString describe(const TransactionResult& result) {
    switch (result.outcome) {
    case Outcome::Answered: return QStringLiteral("answered");
    case Outcome::TimedOut: return QStringLiteral("no reply after %1 attempts").arg(result.attempts);
    case Outcome::CrcFailed: return QStringLiteral("CRC error");
    case Outcome::Exception: return QStringLiteral("exception %1").arg(result.exception_code);
    case Outcome::Refused: return QStringLiteral("reply refused");
    case Outcome::Stopped: return QStringLiteral("stopped");
    case Outcome::Busy: return QStringLiteral("link busy");
    case Outcome::Malformed: return QStringLiteral("malformed request");
    case Outcome::Uncertain: return QStringLiteral("reply not certain (an earlier request's may have come)");
    }
    return {};
}

ModbusLink::ModbusLink(const Identification& ident, const LinkTiming& timing, QObject* parent)
    : QObject(parent), state_(timing), ident_(ident), handler_(state_, ident_) {
    // uptime_ is the clock for every time the ledger records and compares.
    uptime_.start();
    // A reply is owed for two attempts' time after its sending: a line that keeps one back past
    // the repetition of its request is caught; one kept back longer shows itself as a stray.
    ledger_.set_keep_ms(2 * qint64(timing.attempt_ms));
    TRx.setSingleShot(true);
    TRx.setTimerType(Qt::PreciseTimer);
    // open_port replaces this interval with the timing's gather_quiet_ms.
    TRx.setInterval(50);
    connect(&TRx, &QTimer::timeout, this, &ModbusLink::on_gather_timer);
}

ModbusLink::~ModbusLink() { shutdown(); }

bool ModbusLink::open_port(const QString& location) {
    // port_in_use_ describes only this attempt.
    close_port();
    port_in_use_ = false;
    if (is_network_port(location)) {
        const std::optional<NetworkPort> network = parse_network_port(location, &port_error_);
        if (!network) return false;
        transport_ = std::make_unique<TcpTransport>(*network, state_.timing.connect_ms);
    } else {
        transport_ = std::make_unique<SerialTransport>(location);
    }
    connect(transport_.get(), &Transport::received, this, &ModbusLink::on_bytes_received);
    // The port is closed before port_failed is emitted, so state_.port_open is already false for
    // its receivers.
    connect(transport_.get(), &Transport::lost, this, [this] {
        close_port();
        emit port_failed();
    });
    TRx.setInterval(state_.timing.gather_quiet_ms);
    // While open() runs, in_transaction() is true, so a transaction started meanwhile returns
    // Busy.
    opening_ = true;
    const bool opened = transport_->open();
    opening_ = false;
    // A stop during the opening counts as a failure, and the transport is closed again.
    if (!opened || state_.stopping()) {
        port_error_ = transport_->error();
        port_in_use_ = transport_->in_use();
        transport_->close();
        return false;
    }
    // Bytes and owed replies from an earlier port do not carry over.
    state_.rx.clear();
    ledger_.clear();
    state_.port_open = true;
    port_error_.clear();
    return true;
}

void ModbusLink::close_port() {
    TRx.stop();
    state_.port_open = false;
    ledger_.clear();
    if (transport_) transport_->close();
}

bool ModbusLink::port_open() const { return transport_ && transport_->is_open(); }

void ModbusLink::set_tx_registers(const QVector<uint16_t>& values) {
    state_.tx_data = registers_to_bytes(values.constData(), int(values.size()));
}

void ModbusLink::start_thread() {
    if (thread_ || state_.stopping()) return;
    TransmitterHooks hooks;
    // Each hook only queues work onto this object's thread, so the transport, counters, trace and
    // ledger are touched here from that thread.
    hooks.write = [this](const Request& req) {
        QMetaObject::invokeMethod(this, [this, req] {
            // A request its caller has withdrawn in the meantime stays off the line.
            if (!port_open() || !state_.pending(req.seq)) return;
            ++counters_.frames_sent;
            counters_.bytes_sent += uint64_t(req.frame.size());
            if (trace_) trace_->add(TraceEntry::Sent, req.frame);
            transport_->send(req.frame, uint16_t(req.seq));
            // The ledger keeps the expected reply length (-1 when unknown) and the send time, so
            // that a later reply can be matched to this send.
            ledger_.sent(req.seq, req.frame, reply_length(req), uptime_.elapsed());
        }, Qt::QueuedConnection);
    };
    hooks.busy = [this](bool on) {
        QMetaObject::invokeMethod(this, [this, on] { emit repeating(on); }, Qt::QueuedConnection);
    };
    hooks.log = [this](const QString& line) {
        QMetaObject::invokeMethod(this, [line] { Log(line); }, Qt::QueuedConnection);
    };
    hooks.retry = [this](const Request& req) {
        // attempts_made is read when the hook runs, not when the queued lambda runs.
        const int repetition = state_.attempts_made.load();
        QMetaObject::invokeMethod(this, [this, function = req.function, repetition] {
            if (trace_) trace_->add(TraceEntry::Retry, {}, function);
            emit retrying(repetition, state_.timing.retries());
        }, Qt::QueuedConnection);
    };
    hooks.exhausted = [this](const Request& req) {
        QMetaObject::invokeMethod(this, [this, req] {
            if (trace_) trace_->add(TraceEntry::GivenUp, req.frame, req.function);
            // Lets end_wait_if_done end the wait at once, and keeps transact from tracing the
            // give-up a second time.
            exhausted_seq_ = req.seq;
            end_wait_if_done();
        }, Qt::QueuedConnection);
    };
    thread_ = new TThgestioneseriale(state_, std::move(hooks));
    thread_->start();
}

void ModbusLink::shutdown() {
    // The flag is set before the loops quit and before the wait on the thread, so each of them
    // finds it set.
    state_.set_stop();
    if (wait_loop_) wait_loop_->quit();
    if (settle_loop_) settle_loop_->quit();
    if (thread_) {
        thread_->wait();
        delete thread_;
        thread_ = nullptr;
    }
    TRx.stop();
}

TransactionResult ModbusLink::read_certain(uint16_t start, int count) {
    TransactionResult r = read(start, count);
    // At most three reads more after the first one, each after a settle.
    for (int i = 0; i < 3 && r.outcome == Outcome::Uncertain; ++i) {
        settle();
        r = read(start, count);
    }
    return r;
}

void ModbusLink::settle() {
    // settle itself sets in_transaction_, so it neither runs during a transaction nor runs twice
    // at once.
    if (in_transaction_ || stopping()) return;
    // Entries older than their keep time (two attempts) are first taken as lost.
    ledger_.expire(uptime_.elapsed());
    if (ledger_.owed() > 0 && port_open()) {
        in_transaction_ = true; // nothing else goes on the line meanwhile
        QEventLoop loop;
        QTimer limit;
        limit.setSingleShot(true);
        connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        // Waits until the last owed reply would count as lost, plus 1 ms: all_lost_at 7000 at
        // uptime 5200 gives 1801 ms. run_handler quits the loop earlier once nothing is owed.
        limit.start(int(qMax<qint64>(0, ledger_.all_lost_at() - uptime_.elapsed())) + 1);
        settle_loop_ = &loop;
        loop.exec();
        settle_loop_ = nullptr;
        in_transaction_ = false;
    }
    ledger_.clear();
}

TransactionResult ModbusLink::write(uint16_t start, const Registers& values) {
    // tx_data is replaced before transact checks its size against the count.
    set_tx_registers(values);
    return transact(kWriteMultiple, start, int(values.size()));
}

TransactionResult ModbusLink::transact(uint8_t function, uint16_t start, int count) {
    TransactionResult result;
    result.function = function;
    result.reg = start;
    if (state_.stopping()) {
        result.outcome = Outcome::Stopped;
        return result;
    }
    if (in_transaction()) {
        result.outcome = Outcome::Busy;
        return result;
    }
    // The count is sent as one byte, so it must be 1 to 255. A write needs exactly two bytes per
    // register, for example 6 bytes for 3 values.
    if ((function != kReadHolding && function != kWriteMultiple) || count < 1 || count > 255 ||
        (function == kWriteMultiple && state_.tx_data.size() != 2 * count)) {
        result.outcome = Outcome::Malformed;
        Log(QStringLiteral("Errore Modbus: richiesta non valida (%1, %2, %3)").arg(function).arg(start).arg(count));
        return result;
    }
    in_transaction_ = true;
    ++counters_.transactions;
    QElapsedTimer clock;
    clock.start();

    // An acceptance left from the previous transaction must not end this one's wait.
    state_.clear_accepted();
    // Bytes left from an earlier exchange (a late reply taken after its caller gave up) must not
    // be joined to this request's reply.
    state_.rx.clear();
    TRx.stop();
    last_reply_ = ReplyOutcome::Empty;
    answer_.clear();
    const QByteArray frame = function == kReadHolding ? read_frame(start, uint8_t(count))
                                                      : write_frame(start, uint8_t(count), state_.tx_data);
    const uint64_t seq = state_.publish(frame, function, start);
    wait_seq_ = seq;
    state_.waiting_seq = seq;

    // If the reply was accepted or a stop came before this point, there is no wait. Otherwise
    // end_wait_if_done, shutdown or the wait_ms timer ends the loop.
    if (!state_.accepted(seq) && !state_.stopping()) {
        QEventLoop loop;
        QTimer limit;
        limit.setSingleShot(true);
        limit.setTimerType(Qt::PreciseTimer);
        connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        limit.start(state_.timing.wait_ms);
        wait_loop_ = &loop;
        loop.exec();
        wait_loop_ = nullptr;
    }
    // The budget is spent: the transmitter neither sends nor repeats this request any more.
    state_.withdraw(seq);
    result.attempts = state_.attempts_made.load();
    // Answered needs acceptance, a kept answer and an Accepted verdict. A doubtful reply also sets
    // accepted but ends as Uncertain.
    if (state_.accepted(seq) && !answer_.isEmpty() && last_reply_ == ReplyOutcome::Accepted) {
        result.outcome = Outcome::Answered;
        if (function == kReadHolding) {
            // A reply holds the address, the function, the byte count, the data and the CRC. A
            // byte count of 4 gives two registers.
            const QByteArray data = answer_.mid(3, uint8_t(answer_.at(2)));
            result.registers.resize(data.size() / 2);
            for (int i = 0; i < result.registers.size(); ++i) result.registers[i] = register_at(data, i);
        }
    } else if (state_.stopping()) {
        result.outcome = Outcome::Stopped;
    } else {
        // The last verdict given to a reply for this request decides the outcome. CountMismatch is
        // reported as Refused, and any other verdict, or none, as TimedOut.
        switch (last_reply_) {
        case ReplyOutcome::Exception:
            result.outcome = Outcome::Exception;
            result.exception_code = handler_.last_exception();
            break;
        case ReplyOutcome::CrcFailed: result.outcome = Outcome::CrcFailed; break;
        case ReplyOutcome::Doubtful: result.outcome = Outcome::Uncertain; break;
        case ReplyOutcome::Refused:
        case ReplyOutcome::CountMismatch: result.outcome = Outcome::Refused; break;
        default:
            result.outcome = Outcome::TimedOut;
            // Given up: the budget ended without a reply.
            Log(QStringLiteral("Errore Modbus:") + strtohex(frame));
            // Traced only if the exhausted hook did not already trace this request.
            if (trace_ && exhausted_seq_ != seq) trace_->add(TraceEntry::GivenUp, frame, function);
            break;
        }
    }
    result.ms = clock.elapsed();
    // Leftover bytes must not join the next transaction. The signal comes after in_transaction_ is
    // cleared, so its receivers can start another transaction.
    state_.rx.clear();
    answer_.clear();
    wait_seq_ = 0;
    state_.waiting_seq = 0;
    in_transaction_ = false;
    emit transaction_ended();
    return result;
}

void ModbusLink::end_wait_if_done() {
    if (!wait_loop_) return;
    // A doubtful reply also counts as accepted, so it too ends the wait.
    if (state_.accepted(wait_seq_) || state_.stopping() || exhausted_seq_ == wait_seq_) wait_loop_->quit();
}

void ModbusLink::on_bytes_received() {
    // With the port closed, no bytes are taken, but what rx holds is still examined.
    if (port_open()) {
        const QByteArray bytes = transport_->take();
        counters_.bytes_received += uint64_t(bytes.size());
        state_.rx.append(bytes);
        // A transport that frames by length splits replies by length alone, and TRx is not used.
        if (transport_->by_length()) {
            take_whole_frames();
            return;
        }
    }
    const int length = frame_length(state_.rx);
    // A whole frame with a good CRC is judged at once. Any other state restarts TRx, so the frame
    // is judged after gather_quiet_ms of silence.
    if (length > 0 && state_.rx.size() == length && crc_ok(state_.rx)) {
        TRx.stop();
        run_handler();
        return;
    }
    TRx.start();
}

void ModbusLink::on_gather_timer() {
    TRx.stop();
    if (port_open()) {
        // Takes in the bytes that arrived since the last received signal.
        const QByteArray bytes = transport_->take();
        counters_.bytes_received += uint64_t(bytes.size());
        state_.rx.append(bytes);
    }
    run_handler();
}

void ModbusLink::take_whole_frames() {
    QByteArray& rx = state_.rx;
    while (!rx.isEmpty()) {
        // Not the instrument's address: noise, which the handler drops whole.
        if (uint8_t(rx.at(0)) == kSlaveAddress) {
            const int length = frame_length(rx);
            // With fewer than three bytes the length may not be known yet. When frame_length gives
            // no length, the whole buffer goes to the handler.
            if (rx.size() < 3 || (length > 0 && rx.size() < length)) return; // the rest is on its way
            if (length > 0 && rx.size() > length) {
                // Two replies in one piece: each is judged on its own.
                QByteArray rest = rx.mid(length);
                rx.truncate(length);
                run_handler();
                // What the handler kept is the reply the caller takes; what follows it is nobody's.
                if (!rx.isEmpty()) return;
                rx = std::move(rest);
                continue;
            }
        }
        run_handler();
        return;
    }
}

int ModbusLink::reply_length(const Request& req) const {
    // A write reply is 8 bytes: address, function, start, count and CRC. A read reply is the
    // expected byte count plus 5, so 20 data bytes give 25, and -1 when the count is unknown.
    if (req.function != kReadHolding) return 8;
    const std::optional<int> count = expected_byte_count(req.reg, ident_.generation());
    return count && *count >= 0 ? *count + 5 : -1;
}

void ModbusLink::run_handler() {
    // Frames that came back to back are judged one at a time: a late reply may run into the next.
    for (;;) {
        QByteArray& rx = state_.rx;
        const int length = frame_length(rx);
        QByteArray rest;
        // The buffer is split only when the first frame's CRC matches. Otherwise everything is
        // judged as one frame.
        if (length > 0 && rx.size() > length && crc_ok(rx.left(length))) {
            rest = rx.mid(length);
            rx.truncate(length);
        }
        judge_frame();
        if (rest.isEmpty()) break;
        // The rest goes after anything judge_frame left in rx, such as an incomplete frame.
        rx.append(rest);
    }
    end_wait_if_done();
    // settle's wait ends as soon as no reply is owed.
    if (settle_loop_ && ledger_.owed() == 0) settle_loop_->quit();
}

void ModbusLink::judge_frame() {
    // A frame is the caller's only while a transaction waits and the request the thread holds is
    // that transaction's.
    const bool for_caller = wait_seq_ != 0 && state_.request().seq == wait_seq_;
    QByteArray& rx = state_.rx;
    const int length = frame_length(rx);
    if (length > 0 && rx.size() == length && uint8_t(rx.at(0)) == kSlaveAddress && crc_ok(rx)) {
        const ReplyLedger::Verdict verdict = ledger_.received(rx, for_caller ? wait_seq_ : 0, uptime_.elapsed());
        if (verdict != ReplyLedger::Verdict::Trusted) {
            if (trace_) trace_->add(TraceEntry::Received, rx);
            const uint8_t function = uint8_t(rx.at(1)) & ~kExceptionBit;
            if (verdict == ReplyLedger::Verdict::Stray) ++strays_;
            if (verdict == ReplyLedger::Verdict::Doubtful) {
                ++doubts_;
                Log(QStringLiteral("Errore: risposta incerta(%1)").arg(function));
                // An answer accepted earlier is not overturned by a later doubtful reply.
                if (for_caller && last_reply_ != ReplyOutcome::Accepted) {
                    last_reply_ = ReplyOutcome::Doubtful;
                    state_.set_accepted(); // ends the wait and the repetitions
                }
            }
            // A reply nothing explains, of the waiting request's function, still goes to the
            // handler, which says what is wrong with it.
            const bool to_handler = verdict == ReplyLedger::Verdict::Stray && for_caller &&
                                    function == state_.request().function;
            if (!to_handler) {
                rx.clear();
                return;
            }
        } else if (for_caller && last_reply_ == ReplyOutcome::Doubtful) {
            rx.clear(); // the transaction is already decided
            return;
        }
    }
    // A copy is taken because the handler may change rx.
    const QByteArray seen = trace_ ? rx : QByteArray();
    const ReplyOutcome outcome = handler_.handle();
    if (trace_ && outcome != ReplyOutcome::Empty && outcome != ReplyOutcome::Incomplete) trace_->add(TraceEntry::Received, seen);
    // Empty and Incomplete leave the earlier verdict in place.
    if (for_caller && outcome != ReplyOutcome::Empty && outcome != ReplyOutcome::Incomplete) last_reply_ = outcome;
    // A late reply is dropped so it is not judged again.
    if (outcome == ReplyOutcome::Late) rx.clear();
    if (outcome == ReplyOutcome::Accepted) {
        // The answer is kept apart, so that what follows it on the line is judged on its own.
        if (for_caller) answer_ = rx;
        rx.clear();
    }
}

} // namespace mixora
