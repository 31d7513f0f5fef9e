#pragma once
// What went on the line and is still owed a reply. Replies carry no request number: a reply that a
// sending given up earlier could also have produced is not trusted for the request now waiting,
// and a reply that no sending explains means that an earlier reply may have been taken for the
// wrong request.

#include <QByteArray>
#include <QList>
#include <cstdint>

namespace mixora {

class ReplyLedger {
public:
    enum class Verdict {
        Trusted,  // only the waiting request can have given it: hand it on
        Doubtful, // the waiting request or a given-up one may have given it: not to be used
        Late,     // a given-up sending's reply, of another shape than the waiting request's: ignored
        Stray,    // no sending explains it
    };

    // `frame` went on the line for request `seq` at `now_ms`; `reply_length` is the length its
    // reply must have, -1 when any length may come.
    void sent(uint64_t seq, const QByteArray& frame, int reply_length, qint64 now_ms);
    // A whole frame of the instrument with a valid CRC, while request `waiting` (0: none) waits.
    Verdict received(const QByteArray& frame, uint64_t waiting, qint64 now_ms);
    // The port was opened or closed: nothing sent before is owed any more.
    void clear() { owed_.clear(); }
    // Sendings older than this are taken as lost.
    void set_keep_ms(qint64 ms) { keep_ms_ = ms; }
    void expire(qint64 now_ms);
    int owed() const { return int(owed_.size()); }
    // When the last sending owed a reply will be taken as lost; 0 when none is owed.
    qint64 all_lost_at() const { return owed_.isEmpty() ? 0 : owed_.last().at_ms + keep_ms_; }

private:
    struct Sending {
        uint64_t seq;
        uint8_t function;
        uint16_t reg;
        uint16_t count;
        int reply_length;
        qint64 at_ms;
    };
    static bool could_answer(const Sending& s, const QByteArray& frame);

    QList<Sending> owed_; // oldest first
    qint64 keep_ms_ = 24000;
};

} // namespace mixora
