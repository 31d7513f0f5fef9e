#include "reply_handler.h"

#include "event_log.h"
#include "identification.h"
#include "modbus_frame.h"

namespace mixora {
namespace {
constexpr qsizetype kRxLimit = 1024; // more than any reply: what is beyond is noise
constexpr int kWriteAckSize = 8;
constexpr int kExceptionSize = 5;

uint8_t byte_at(const QByteArray& b, int i) { return static_cast<uint8_t>(b.at(i)); }
} // namespace

int frame_length(const QByteArray& rx) {
    if (rx.size() < 3) return -1;
    const uint8_t function = byte_at(rx, 1);
    if (function == kReadHolding) return byte_at(rx, 2) + 5;
    if (function == kWriteMultiple) return kWriteAckSize;
    if (function > kExceptionBit) return kExceptionSize;
    return -1;
}

ReplyOutcome ReplyHandler::handle() {
    QByteArray& rx = state_.rx;
    if (rx.isEmpty()) return ReplyOutcome::Empty;
    if (byte_at(rx, 0) != kSlaveAddress || rx.size() > kRxLimit) {
        rx.clear();
        return ReplyOutcome::Dropped;
    }
    if (rx.size() < 4) return ReplyOutcome::Incomplete;

    const Request req = state_.request();
    const bool write_pending = req.function == 6 || req.function == kWriteMultiple;
    const uint8_t function = byte_at(rx, 1);
    // An exception reply, to a read or a write, is complete at five bytes.
    if (function > kExceptionBit) {
        if (rx.size() < kExceptionSize) return ReplyOutcome::Incomplete;
        if (!crc_ok(rx)) {
            rx.clear();
            state_.set_accepted();
            return ReplyOutcome::CrcFailed;
        }
        if (function - kExceptionBit != req.function) {
            rx.clear();
            return ReplyOutcome::Refused;
        }
        const int code = byte_at(rx, 2);
        last_exception_ = code;
        Log(QStringLiteral("Errore: Rx CMD:%1(%2) Errore:%3").arg(function - kExceptionBit).arg(req.function).arg(code));
        // Code 0 is no refusal: the wait goes on.
        if (code != 0) state_.set_accepted();
        rx.clear();
        return ReplyOutcome::Exception;
    }
    if (!write_pending && rx.size() < byte_at(rx, 2) + 5) return ReplyOutcome::Incomplete;
    // A write acknowledgement split across bursts is complete only when all its bytes are in;
    // judging it earlier would fail its CRC check.
    if (write_pending && function == kWriteMultiple && rx.size() < kWriteAckSize) return ReplyOutcome::Incomplete;

    if (!crc_ok(rx)) {
        rx.clear();
        state_.set_accepted(); // ends the wait and the repetitions; the transaction returns false
        return ReplyOutcome::CrcFailed;
    }
    // A reply of another function (a late answer to an earlier request) is not this request's.
    if (function != req.function) {
        state_.clear_accepted();
        rx.clear();
        return ReplyOutcome::Refused;
    }
    if (function == kReadHolding) return handle_read(req);
    if (function == kWriteMultiple) {
        const uint16_t echoed = uint16_t((byte_at(rx, 2) << 8) | byte_at(rx, 3));
        if (echoed == req.reg && write_ack_accepted(echoed)) {
            state_.set_accepted();
            return ReplyOutcome::Accepted;
        }
        state_.clear_accepted();
        rx.clear();
        return ReplyOutcome::Refused;
    }
    state_.clear_accepted();
    return ReplyOutcome::Refused;
}

ReplyOutcome ReplyHandler::handle_read(const Request& req) {
    QByteArray& rx = state_.rx;
    const std::optional<int> expected = expected_byte_count(req.reg, ident_.generation());
    if (!expected) {
        state_.clear_accepted();
        return ReplyOutcome::Refused;
    }
    const int count = byte_at(rx, 2);
    if (*expected >= 0 && count != *expected) return ReplyOutcome::CountMismatch;
    if (req.seq != state_.waiting_seq) {
        // Its caller has given up and may have gone on: the data belongs to nobody now.
        state_.set_accepted();
        return ReplyOutcome::Late;
    }
    state_.set_accepted();
    return ReplyOutcome::Accepted;
}

} // namespace mixora
