#pragma once
// Link timing for tests that let the link run on its own (link checks, recovery, the port list):
// short enough for a test, long against a paced reply of at most 6 ms on a busy machine.

#include "link_timing.h"

namespace mixora::testing {

inline LinkTiming short_timing() {
    LinkTiming t;
    t.timeout_base_ms = 250;
    t.attempt_ms = 250;
    t.wait_ms = 1000;
    t.link_check_ms = 300;
    t.recovery_ms = 500;
    t.port_poll_ms = 100;
    return t;
}

} // namespace mixora::testing
