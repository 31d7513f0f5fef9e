#pragma once
// What went over the line, for service staff: every frame sent and received with its time, the
// repetitions and the requests given up. A ring of the last frames, so that a trace left open for
// a day keeps its memory; decoding happens only when a frame is shown.

#include <QByteArray>
#include <QString>
#include <QVector>
#include <cstdint>

namespace mixora {

struct TraceEntry {
    enum Kind { Sent, Received, Retry, GivenUp };
    uint64_t seq = 0;      // counts every entry ever added
    qint64 msecs = 0;      // milliseconds since the epoch
    Kind kind = Sent;
    QByteArray bytes;      // the frame (Sent, Received, GivenUp) or nothing
    uint16_t function = 0; // of the request, for Retry and GivenUp
};

class FrameTrace {
public:
    explicit FrameTrace(int capacity = 5000) : capacity_(qMax(1, capacity)) {}

    void add(TraceEntry::Kind kind, const QByteArray& bytes, uint16_t function = 0);
    // Entries with seq > after, oldest first (as many as the ring still holds).
    QVector<TraceEntry> since(uint64_t after) const;
    void clear();
    uint64_t last_seq() const { return next_seq_ - 1; }
    int size() const { return int(ring_.size()); }
    int capacity() const { return capacity_; }

private:
    int capacity_;
    QVector<TraceEntry> ring_;
    int head_ = 0; // where the next entry goes once the ring is full
    uint64_t next_seq_ = 1;
};

// One line for an entry: "12:04:31.207  TX   01 03 00 FA 00 1B E5 F9   fn 3 read 250 ×27, CRC ok".
QString trace_line(const TraceEntry& e);
// The decoded part alone: function, register and count, byte count, exception code, CRC state.
QString describe_frame(const QByteArray& frame, bool from_master);

} // namespace mixora
