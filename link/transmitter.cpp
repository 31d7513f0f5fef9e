#include "transmitter.h"

#include "modbus_frame.h"

#include <chrono>

namespace mixora {

void TThgestioneseriale::set_busy(bool on) {
    if (on == busy_) return;
    busy_ = on;
    if (hooks_.busy) hooks_.busy(on);
}

void TThgestioneseriale::run() {
    using clock = std::chrono::steady_clock;
    uint64_t current = 0; // the request the attempts below count for
    int sent = 0;
    while (!state_.stopping()) {
        Request req;
        {
            std::unique_lock lock(state_.mutex);
            if (state_.request_locked().function == 0) {
                lock.unlock();
                set_busy(false);
                lock.lock();
                // Sleeps until a request is published: it goes on the line at once.
                state_.wake.wait(lock, [&] { return state_.stopping() || state_.request_locked().function != 0; });
                continue;
            }
            req = state_.request_locked();
        }
        if (req.seq != current) {
            current = req.seq;
            sent = 0;
        }
        if (sent >= state_.timing.attempts) {
            state_.finish(req.seq);
            state_.retries_left = state_.timing.retries();
            set_busy(false);
            hooks_.exhausted(req);
            continue;
        }
        ++sent;
        state_.attempts_made = sent;
        state_.retries_left = state_.timing.retries() - (sent - 1);
        hooks_.write(req);

        // The outcome is taken under the lock: once the lock is released the caller may already
        // have cleared this acceptance and published its next request.
        bool over = false, accepted = false;
        {
            std::unique_lock lock(state_.mutex);
            const auto deadline = clock::now() + std::chrono::milliseconds(state_.timing.attempt_ms);
            state_.wake.wait_until(lock, deadline, [&] {
                const Request& now = state_.request_locked();
                accepted = state_.accepted(req.seq);
                // Replaced by a newer request, or withdrawn by its caller.
                over = now.seq != req.seq || now.function == 0;
                return state_.stopping() || accepted || over;
            });
        }
        if (state_.stopping()) break;
        if (accepted || over) {
            state_.finish(req.seq);
            state_.retries_left = state_.timing.retries();
            set_busy(false);
        } else if (sent < state_.timing.attempts) {
            set_busy(true);
            hooks_.log(QStringLiteral("Errore: retry(%1)").arg(req.function));
            if (hooks_.retry) hooks_.retry(req);
        }
        // After the last attempt the next pass gives the request up.
    }
    set_busy(false);
}

} // namespace mixora
