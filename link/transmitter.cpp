#include "transmitter.h"

#include "modbus_frame.h"

#include <chrono>

namespace mixora {

void TThgestioneseriale::set_busy(bool on) {
    if (on == busy_) return;
    busy_ = on;
    hooks_.busy(on);
}

void TThgestioneseriale::run() {
    using clock = std::chrono::steady_clock;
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

        hooks_.write(req.frame);

        // The outcome is taken under the lock: once the lock is released the caller may already
        // have cleared this acceptance and published its next request.
        bool replaced = false, accepted = false;
        {
            std::unique_lock lock(state_.mutex);
            const auto deadline = clock::now() + std::chrono::milliseconds(state_.timing.attempt_ms);
            state_.wake.wait_until(lock, deadline, [&] {
                replaced = state_.request_locked().seq != req.seq;
                accepted = state_.accepted(req.seq);
                return state_.stopping() || accepted || replaced;
            });
        }
        if (state_.stopping()) break;
        if (accepted) {
            state_.finish(req.seq);
            state_.retries_left = state_.timing.retries();
            set_busy(false);
        } else if (replaced) {
            // A newer request takes over the line and the retries left over from this one.
        } else if (state_.retries_left > 0) {
            --state_.retries_left;
            set_busy(true);
            hooks_.log(QStringLiteral("Errore: retry(%1)").arg(req.function));
            if (hooks_.retry) hooks_.retry(req);
        } else {
            state_.finish(req.seq);
            state_.retries_left = state_.timing.retries();
            set_busy(false);
            hooks_.exhausted(req);
        }
    }
    set_busy(false);
}

} // namespace mixora
