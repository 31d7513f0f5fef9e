#pragma once
// Validates the gathered reply bytes against the pending request and hands the data of a read
// reply to the decoder its start register belongs to.

#include "link_state.h"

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
    Refused,     // not a reply to the pending request
};

// Byte count a read reply at `reg` must carry for this instrument; -1: not checked;
// nullopt: the register is not read by the program.
std::optional<int> expected_byte_count(uint16_t reg, const Identification& ident);
// Start registers whose write acknowledgements are accepted.
bool write_ack_accepted(uint16_t reg);

class ReplyHandler {
public:
    ReplyHandler(LinkState& state, const Identification& ident) : state_(state), ident_(ident) {}

    void set_decoder(uint16_t reg, Decoder decoder) { decoders_[reg] = std::move(decoder); }

    // Runs on the receive buffer of the link state.
    ReplyOutcome handle();

private:
    ReplyOutcome handle_read(const Request& req);

    LinkState& state_;
    const Identification& ident_;
    std::map<uint16_t, Decoder> decoders_;
};

} // namespace mixora
