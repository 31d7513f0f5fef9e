/*
 * Keeps the one current request behind `mutex`; publish replaces it under a new sequence number
 * and resets attempts and retries, and finish or withdraw end it so pending turns false.
 */
#include "link_state.h"

namespace mixora {

uint64_t LinkState::publish(const QByteArray& frame, uint16_t function, uint16_t reg) {
    uint64_t seq;
    {
        std::lock_guard lock(mutex);
        // Pre-incremented: the first sequence is 1, so 0 never names a publication.
        seq = ++next_seq_;
        req_ = Request{frame, function, reg, seq};
        attempts_made.store(0);
        retries_left.store(timing.retries());
    }
    wake.notify_all();
    return seq;
}

Request LinkState::request() const {
    std::lock_guard lock(mutex);
    return req_;
}

void LinkState::finish(uint64_t seq) {
    std::lock_guard lock(mutex);
    // A stale seq leaves a newer request pending.
    if (req_.seq == seq) req_.function = 0;
}

void LinkState::withdraw(uint64_t seq) {
    finish(seq);
    wake.notify_all();
}

bool LinkState::pending(uint64_t seq) const {
    std::lock_guard lock(mutex);
    return req_.seq == seq && req_.function != 0;
}

void LinkState::set_accepted() {
    {
        std::lock_guard lock(mutex);
        accepted_seq.store(req_.seq);
    }
    wake.notify_all();
}

void LinkState::set_stop() {
    {
        std::lock_guard lock(mutex);
        stop.store(true);
    }
    wake.notify_all();
}

void LinkState::notify() {
    { std::lock_guard lock(mutex); }
    wake.notify_all();
}

} // namespace mixora
