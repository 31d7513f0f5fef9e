#pragma once
// Validates the gathered reply bytes against the pending request and hands the data of a read
// reply to the decoder its start register belongs to.

#include "link_state.h"
#include "register_map.h"

#include <QByteArray>
#include <functional>
#include <map>
#include <optional>

namespace mixora {

struct Identification;

// A decoder receives the data bytes of a read reply (no address, function, count or CRC) and
// returns false to refuse it.
using Decoder = std::function<bool(const QByteArray& data)>;

enum class ReplyOutcome {
    Empty,       // nothing buffered
    Dropped,     // another slave or noise: buffer emptied, nothing logged
    Incomplete,  // kept, waiting for more bytes
    Exception,   // exception reply to a write: logged, buffer emptied
    CrcFailed,   // buffer emptied, request ended without repetition
    Accepted,    // decoded (reads) or acknowledged (writes)
    CountMismatch, // read reply with a byte count the instrument's generation does not give: kept
    Refused,     // not a reply to the pending request, or refused by its decoder
    Late,        // a valid reply for a request its caller gave up: ends the repetitions, not applied
};

// Length of the frame at the start of `rx` as far as its first bytes tell (a read reply, a write
// acknowledgement or an exception reply); -1 while that cannot be known.
int frame_length(const QByteArray& rx);

class ReplyHandler {
public:
    ReplyHandler(LinkState& state, const Identification& ident) : state_(state), ident_(ident) {}

    void set_decoder(uint16_t reg, Decoder decoder) { decoders_[reg] = std::move(decoder); }

    // Runs on the receive buffer of the link state.
    ReplyOutcome handle();
    // The exception code of the last exception reply.
    int last_exception() const { return last_exception_; }

private:
    ReplyOutcome handle_read(const Request& req);

    LinkState& state_;
    const Identification& ident_;
    std::map<uint16_t, Decoder> decoders_;
    int last_exception_ = 0;
};

} // namespace mixora
