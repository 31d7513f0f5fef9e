#pragma once
// Every time constant of the instrument link in one place. The program always uses the defaults;
// tests shorten them to run the repetition and recovery paths in seconds.

namespace mixora {

struct LinkTiming {
    int timeout_base_ms = 3000;    // a transaction's timeout base
    int attempt_ms = 3500;         // one attempt: timeout base + 500
    // A transaction's whole budget: the caller's wait and the repetitions are one. When it ends the
    // request is withdrawn, so nothing goes on the line for a caller that has returned.
    int wait_ms = 12000;           // 4 × timeout base
    int attempts = 4;              // as many as begin within the wait: the last is cut short by it
    int gather_quiet_ms = 3;       // TRx: a reply is complete when the line stays quiet this long
    int connect_ms = 3000;         // a gateway on the network must accept the connection within this
    int link_check_ms = 2000;      // TCon
    int recovery_ms = 3000;        // Trecover
    int port_poll_ms = 1000;       // how often the port list is looked at for arrivals and removals

    int retries() const { return attempts - 1; }
};

} // namespace mixora
