#include "reply_ledger.h"

#include "modbus_frame.h"

namespace mixora {
namespace {
uint16_t word_at(const QByteArray& b, int i) {
    return uint16_t((uint8_t(b.at(i)) << 8) | uint8_t(b.at(i + 1)));
}
} // namespace

void ReplyLedger::sent(uint64_t seq, const QByteArray& frame, int reply_length, qint64 now_ms) {
    if (frame.size() < 6) return;
    owed_.append({seq, uint8_t(frame.at(1)), word_at(frame, 2), word_at(frame, 4), reply_length, now_ms});
}

bool ReplyLedger::could_answer(const Sending& s, const QByteArray& frame) {
    const uint8_t function = uint8_t(frame.at(1));
    // An exception reply names only the function.
    if (function == (s.function | kExceptionBit)) return true;
    if (function != s.function) return false;
    if (function == kWriteMultiple)
        return frame.size() >= 6 && word_at(frame, 2) == s.reg && word_at(frame, 4) == s.count;
    return s.reply_length < 0 || frame.size() == s.reply_length;
}

void ReplyLedger::expire(qint64 now_ms) {
    while (!owed_.isEmpty() && now_ms - owed_.first().at_ms > keep_ms_)
        owed_.removeFirst();
}

ReplyLedger::Verdict ReplyLedger::received(const QByteArray& frame, uint64_t waiting, qint64 now_ms) {
    expire(now_ms);
    if (frame.size() < 4) return Verdict::Stray;
    qsizetype mine = -1, given_up = -1;
    for (qsizetype i = 0; i < owed_.size(); ++i) {
        if (!could_answer(owed_[i], frame)) continue;
        if (waiting != 0 && owed_[i].seq == waiting) {
            if (mine < 0) mine = i;
        } else if (given_up < 0) {
            given_up = i;
        }
    }
    if (given_up >= 0 && mine < 0) {
        owed_.removeAt(given_up);
        return Verdict::Late;
    }
    // It answered one of the two; both are taken as answered. When it was the given-up one, the
    // waiting request's own reply still comes and, owed by nobody, shows itself as a stray.
    if (given_up >= 0) {
        owed_.removeAt(qMax(mine, given_up));
        owed_.removeAt(qMin(mine, given_up));
        return Verdict::Doubtful;
    }
    if (mine >= 0) {
        owed_.removeAt(mine);
        return Verdict::Trusted;
    }
    return Verdict::Stray;
}

} // namespace mixora
