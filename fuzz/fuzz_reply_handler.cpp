// The reply handler fed arbitrary bytes for every pending request and every instrument
// generation, and the transfer decoders fed what it accepts. The handler promises that an
// accepted read reply holds exactly the byte count the generation gives; the decoders get the
// registers of that reply, as the transfers hand them over.
//
// Input: byte 0 the generation, byte 1 the function, byte 2 the register (an index into the
// registers the program uses, or with bytes 3-4 any register), byte 5 how the rest arrives in
// bursts; the rest are the received bytes.
#include "fuzz_support.h"
#include "identification.h"
#include "database.h"
#include "instrument_link.h"
#include "transfers.h"
#include "modbus_frame.h"
#include "register_map.h"
#include "reply_handler.h"
#include "workspace.h"

#include <array>

using namespace mixora;

namespace {

constexpr std::array<uint16_t, 16> kRegisters = {100, 150, 200, 201, 209, 250, 251, 500,
                                                 502, 600, 1101, 1400, 9500, 9505, 9600, 0};
struct Variant {
    const char* variant;
    int release;
};
constexpr std::array<Variant, 8> kVariants = {{{"", 0}, {"07", 10}, {"07", 20}, {"07", 30},
                                               {"15", 10}, {"12", 10}, {"16", 10}, {"17", 40}}};
constexpr std::array<uint16_t, 4> kFunctions = {kReadHolding, 6, kWriteMultiple, 0};

// Feeds `bytes` in bursts and lets `handle` run after each, as the gathering does.
template <typename Handle> void feed(LinkState& state, const QByteArray& bytes, uint8_t bursts, Handle handle) {
    state.rx.clear();
    int at = 0;
    const int step = qMax(1, int(bytes.size()) / (1 + bursts % 4));
    while (at < bytes.size()) {
        state.rx.append(bytes.mid(at, step));
        at += step;
        handle();
    }
    handle();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::program_dir();
    if (size < 6) return 0;
    static Workspace ws;
    static fuzz::QuietFront front;
    static InstrumentLink link(ws.ident);
    static Database db;
    static Transfers transfers(db, ws, link, front);

    const Variant& v = kVariants[data[0] % kVariants.size()];
    const uint16_t function = kFunctions[data[1] % kFunctions.size()];
    uint16_t reg = kRegisters[data[2] % kRegisters.size()];
    if (reg == 0) reg = uint16_t(data[3] << 8 | data[4]);
    const QByteArray bytes(reinterpret_cast<const char*>(data + 6), qsizetype(size - 6));
    const QByteArray frame = read_frame(reg, 1);

    ws.ident.variant = QString::fromLatin1(v.variant);
    ws.ident.release = v.release;
    ws.ident.decimals = data[3] % 7;
    // The item the decoders fill, and whether a page read is running, from the input too.
    transfers.reading_all = data[4] & 1;
    transfers.requested_activity = transfers.requested_recipe = data[4] >> 1;
    transfers.requested_step = data[3] % 22;
    transfers.header_step_count = data[4] % 21;
    transfers.transfer_field = 26 + data[3] % 15;

    // The program's handler, as the gathering runs it.
    LinkState& state = link.modbus().state();
    const uint64_t seq = state.publish(frame, function, reg);
    state.waiting_seq = seq;
    feed(state, bytes, data[5], [&] { link.modbus().on_gather_timer(); });
    state.waiting_seq = 0;
    state.finish(seq);

    // A bare handler: what it accepts must be what the generation gives, and the decoders take it.
    Identification& ident = ws.ident;
    LinkState bare;
    ReplyHandler handler(bare, ident);
    bare.waiting_seq = bare.publish(frame, function, reg);
    feed(bare, bytes, data[5], [&] {
        if (handler.handle() != ReplyOutcome::Accepted || function != kReadHolding) return;
        const int count = uint8_t(bare.rx.at(2));
        const std::optional<int> expected = expected_byte_count(reg, ident.generation());
        if (!expected || (*expected >= 0 && count != *expected) || bare.rx.size() != count + 5) __builtin_trap();
        Registers regs;
        for (int i = 0; i < count / 2; ++i) regs.append(register_at(bare.rx.mid(3, count), i));
        switch (reg) {
        case kActivityCount: transfers.decode_activity(regs); break;
        case kRecipeCount: transfers.decode_recipe_header(regs); break;
        case kRecipeStep: transfers.decode_recipe_step(regs); break;
        case kParameterBlock: transfers.decode_parameter_block(regs, 1); break;
        case kSwitchBlock: transfers.decode_parameter_block(regs, 2); break;
        case kInputBlock: transfers.decode_parameter_block(regs, 3); break;
        case kTextBlock: transfers.decode_text(regs); break;
        default: break;
        }
        bare.rx.clear();
    });
    return 0;
}
