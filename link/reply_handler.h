#pragma once
// Validates the gathered reply bytes against the pending request. An accepted read reply stays in
// the receive buffer for the transaction, which hands its registers to the caller to decode.

#include "link_state.h"
#include "register_map.h"

#include <QByteArray>
#include <optional>

namespace mixora {

struct Identification;

enum class ReplyOutcome {
    Empty,       // nothing buffered
    Dropped,     // another slave or noise: buffer emptied, nothing logged
    Incomplete,  // kept, waiting for more bytes
    Exception,   // exception reply to the pending function: logged, buffer emptied
    CrcFailed,   // buffer emptied, request ended without repetition
    Accepted,    // a read reply of the expected length (kept in the buffer) or an acknowledgement
    CountMismatch, // read reply with a byte count the instrument's generation does not give: kept
    Refused,     // not a reply to the pending request
    Late,        // a valid reply for a request its caller gave up: not applied
    Doubtful,    // may be the reply of a request given up earlier: not used (see ReplyLedger)
};

// Length of the frame at the start of `rx` as far as its first bytes tell (a read reply, a write
// acknowledgement or an exception reply); -1 while that cannot be known.
int frame_length(const QByteArray& rx);

class ReplyHandler {
public:
    ReplyHandler(LinkState& state, const Identification& ident) : state_(state), ident_(ident) {}

    // Runs on the receive buffer of the link state.
    ReplyOutcome handle();
    // The exception code of the last exception reply.
    int last_exception() const { return last_exception_; }

private:
    ReplyOutcome handle_read(const Request& req);

    LinkState& state_;
    const Identification& ident_;
    int last_exception_ = 0;
};

} // namespace mixora
