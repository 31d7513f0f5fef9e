/*
 * Records the last frames in a fixed-size ring and turns entries into readable lines. add appends
 * until the vector reaches capacity_, then overwrites the slot at head_, which holds the oldest
 * entry, and advances head_; since reads from head_ onward, so its result is oldest first.
 * describe_frame decodes the fields a frame carries, and trace_line adds the time and the hex
 * dump.
 */
#include "frame_trace.h"

#include "modbus_frame.h"

#include <QDateTime>

namespace mixora {

void FrameTrace::add(TraceEntry::Kind kind, const QByteArray& bytes, uint16_t function) {
    TraceEntry e{next_seq_++, QDateTime::currentMSecsSinceEpoch(), kind, bytes, function};
    if (ring_.size() < capacity_) {
        ring_.append(std::move(e));
        return;
    }
    // Example with capacity 3: entries 1, 2 and 3 fill [1,2,3] with head_ 0; entry 4 gives [4,2,3]
    // and head_ 1, so since(0) returns 2, 3, 4.
    ring_[head_] = std::move(e);
    head_ = (head_ + 1) % capacity_;
}

QVector<TraceEntry> FrameTrace::since(uint64_t after) const {
    QVector<TraceEntry> out;
    const int n = int(ring_.size());
    for (int i = 0; i < n; ++i) {
        // While the ring is not yet full, head_ stays 0, so this is plain insertion order.
        const TraceEntry& e = ring_[(head_ + i) % n];
        if (e.seq > after) out.append(e);
    }
    return out;
}

void FrameTrace::clear() {
    ring_.clear();
    head_ = 0;
}

namespace {
uint8_t at(const QByteArray& b, int i) { return static_cast<uint8_t>(b.at(i)); }
uint16_t word(const QByteArray& b, int i) { return uint16_t(at(b, i) << 8 | at(b, i + 1)); }
} // namespace

QString describe_frame(const QByteArray& f, bool from_master) {
    // A frame needs at least the address, the function and two CRC bytes; the length checks below
    // guard the register and count words.
    if (f.size() < 4) return QStringLiteral("frame too short");
    const QString crc = crc_ok(f) ? QStringLiteral("CRC ok") : QStringLiteral("CRC BAD");
    const int function = at(f, 1);
    QString what;
    if (from_master) {
        if (function == kReadHolding && f.size() >= 8)
            what = QStringLiteral("fn 3 read %1 x%2").arg(word(f, 2)).arg(word(f, 4));
        else if (function == kWriteMultiple && f.size() >= 9)
            what = QStringLiteral("fn 16 write %1 x%2").arg(word(f, 2)).arg(word(f, 4));
        else
            what = QStringLiteral("fn %1").arg(function);
    } else if (function & kExceptionBit) {
        // Clearing the exception bit shows the function that was requested; byte 2 carries the
        // exception code.
        what = QStringLiteral("fn %1 exception %2").arg(function & ~kExceptionBit).arg(at(f, 2));
    } else if (function == kReadHolding) {
        what = QStringLiteral("fn 3 reply %1 bytes").arg(at(f, 2));
    } else if (function == kWriteMultiple && f.size() >= 8) {
        what = QStringLiteral("fn 16 ack %1 x%2").arg(word(f, 2)).arg(word(f, 4));
    } else {
        what = QStringLiteral("fn %1").arg(function);
    }
    // Only an unexpected slave address is named.
    if (at(f, 0) != kSlaveAddress) what = QStringLiteral("slave %1 ").arg(at(f, 0)) + what;
    return what + QStringLiteral(", ") + crc;
}

QString trace_line(const TraceEntry& e) {
    const QString time = QDateTime::fromMSecsSinceEpoch(e.msecs).toString(QStringLiteral("HH:mm:ss.zzz"));
    switch (e.kind) {
    case TraceEntry::Sent:
        return time + QStringLiteral("  TX ") + strtohex(e.bytes) + QStringLiteral("   ") + describe_frame(e.bytes, true);
    case TraceEntry::Received:
        return time + QStringLiteral("  RX ") + strtohex(e.bytes) + QStringLiteral("   ") + describe_frame(e.bytes, false);
    case TraceEntry::Retry:
        return time + QStringLiteral("  -- no valid reply: repeating fn %1").arg(e.function);
    case TraceEntry::GivenUp:
        return time + QStringLiteral("  -- time-out: request given up ") + strtohex(e.bytes);
    }
    return time;
}

} // namespace mixora
