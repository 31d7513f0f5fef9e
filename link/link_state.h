#pragma once
// The state the caller, the transmitter and the reply handler share: one request published under
// one mutex, the flags both threads touch as atomics, and the receive side (user-interface thread
// only).

#include "link_timing.h"

#include <QByteArray>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace mixora {

// The request the transmitter sends and repeats. `function` 0: nothing pending.
struct Request {
    QByteArray frame;
    uint16_t function = 0;
    uint16_t reg = 0;
    uint64_t seq = 0; // which publication this is; replies are accepted for a sequence number
};

class LinkState {
public:
    explicit LinkState(const LinkTiming& timing = {}) : timing(timing), retries_left(timing.retries()) {}

    const LinkTiming timing;

    // Publishes a request; the transmitter sends it at once.
    uint64_t publish(const QByteArray& frame, uint16_t function, uint16_t reg);
    Request request() const;
    // The current request, for a caller that holds `mutex`.
    const Request& request_locked() const { return req_; }
    // Clears the pending function of request `seq` if it is still the current one.
    void finish(uint64_t seq);
    // The caller has returned: request `seq` is neither sent nor repeated any more.
    void withdraw(uint64_t seq);
    // Request `seq` is still wanted (published, not finished, not replaced).
    bool pending(uint64_t seq) const;

    // "Reply accepted" belongs to one request: a reply accepted for an older publication does not
    // count for a newer one.
    void set_accepted();
    void clear_accepted() { accepted_seq.store(0); }
    bool accepted(uint64_t seq) const { return seq != 0 && accepted_seq.load() == seq; }

    void set_stop();
    bool stopping() const { return stop.load(); }

    // Wakes the transmitter after a change it waits for.
    void notify();

    std::atomic<uint64_t> accepted_seq{0};
    std::atomic<int> retries_left;
    std::atomic<int> attempts_made{0}; // sendings of the current request so far
    std::atomic<bool> stop{false};
    std::atomic<bool> port_open{false};

    // User-interface thread only.
    QByteArray tx_data;            // register values of a function-16 request, high byte first
    QByteArray rx;                 // received and not yet consumed
    uint64_t waiting_seq = 0;      // the request a caller still waits for; only its replies are decoded

    mutable std::mutex mutex;
    std::condition_variable wake;

private:
    Request req_; // guarded by mutex
    uint64_t next_seq_ = 0;
};

} // namespace mixora
