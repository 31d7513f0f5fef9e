/*
 * Simulates the instrument's Modbus register interface. handle decodes a read (function 3) or
 * write-multiple (function 16) request, maps addresses through read_register or write_registers,
 * and returns a response or exception PDU. Recipe, step, activity and text writes land in staging
 * buffers. A mailbox write then runs a command that either selects the record later reads show, or
 * copies a staged buffer into storage. Steps are stored one at a time into a pending set that
 * storing a recipe commits with its header. Block sizes and text support follow variant and
 * release through the shared generation table.
 */
#include "sim_instrument.h"

#include "identification.h"
#include "register_map.h"

namespace qzrsim {
namespace {

constexpr uint8_t kRead = 3;
constexpr uint8_t kWrite = 16;
// The standard Modbus limits that keep a request or response within one PDU.
constexpr int kMaxReadCount = 125;
constexpr int kMaxWriteCount = 123;
using namespace mixora;

// Big-endian, high byte first, as Modbus requires; get16 reads the same order.
void put16(QByteArray& out, uint16_t v) {
    out.append(char(v >> 8));
    out.append(char(v & 0xFF));
}
uint16_t get16(const QByteArray& b, int at) {
    return uint16_t((uint8_t(b.at(at)) << 8) | uint8_t(b.at(at + 1)));
}
// An exception reply sets the top bit of the function code, so a failed read answers 0x83.
QByteArray exception_pdu(uint8_t function, uint8_t code) {
    QByteArray out;
    out.append(char(function | 0x80));
    out.append(char(code));
    return out;
}
// Half-open range: true for first through first + count - 1.
bool in(int a, int first, int count) { return a >= first && a < first + count; }

} // namespace

// The block lengths come from the same generation table as the program's.
static Generation generation_of(int variant, int release) {
    Identification ident;
    // Variant goes in the high byte and release in the low, so variant 2 release 5 gives 0x0205,
    // the same word read_register reports.
    ident.apply_identification(uint16_t(((variant & 0xFF) << 8) | (release & 0xFF)), 1);
    return ident.generation();
}

// Recomputed on each call, so a change to variant or release takes effect at once.
int SimInstrument::activity_write_registers() const { return generation_of(variant, release).activity_write_registers; }

int SimInstrument::parameter_registers() const { return generation_of(variant, release).parameter_registers; }

bool SimInstrument::has_texts() const { return generation_of(variant, release).codes_shown; }

// Headers are numbered 1-3, code names and codes 1-5; any other n or TextKind::None gives nullptr,
// which callers treat as invalid.
TextBlock* SimInstrument::text(TextKind kind, int n) {
    switch (kind) {
    case TextKind::Header: return n >= 1 && n <= 3 ? &headers[n - 1] : nullptr;
    case TextKind::CodeName: return n >= 1 && n <= 5 ? &code_names[n - 1] : nullptr;
    case TextKind::Code: return n >= 1 && n <= 5 ? &codes[n - 1] : nullptr;
    case TextKind::None: break;
    }
    return nullptr;
}

// The first matching range wins. nullopt means no register at that address, and handle reports it
// as an illegal address. Staged blocks read back the stored record of the current selection, not
// the staging buffer.
std::optional<uint16_t> SimInstrument::read_register(int a) const {
    if (in(a, kParameterBlock, parameter_registers())) return main_parameters[a - kParameterBlock];
    if (in(a, kSwitchBlock, kSwitchRegisters)) return switches[a - kSwitchBlock];
    if (a == kRecipeCount) return uint16_t(recipe_count);
    if (in(a, kRecipeHeader, kRecipeHeaderRegisters + kRecipeStepRegisters)) {
        // With no recipe selected, both header and step registers read as zero.
        if (selected_recipe_ < 1) return 0;
        const Recipe& r = recipes[selected_recipe_ - 1];
        if (a < kRecipeStep) return r.header[a - kRecipeHeader];
        return r.steps[selected_step_ - 1][a - kRecipeStep];
    }
    if (a == kActivityCount) return uint16_t(activity_count);
    if (in(a, kActivityBlock, activity_write_registers()))
        return selected_activity_ < 1 ? 0 : activities[selected_activity_ - 1][a - kActivityBlock];
    if (has_texts() && in(a, kTextBlock, kTextRegisters)) {
        // text() is non-const but only looks up a block, so the cast does not change state.
        const TextBlock* t = const_cast<SimInstrument*>(this)->text(selected_text_kind_, selected_text_);
        return t ? (*t)[a - kTextBlock] : 0;
    }
    if (a == kDecimalsRegister) return uint16_t(decimals);
    if (in(a, kInputBlock, kInputRegisters)) return inputs[a - kInputBlock];
    if (a == kIdentificationRegister) return uint16_t(((variant & 0xFF) << 8) | (release & 0xFF));
    // The next four registers read zero; the fifth is 1 only for a capacity of 1000 recipes.
    if (in(a, kIdentificationRegister + 1, 4)) return 0;
    if (a == kIdentificationRegister + 5) return recipe_capacity == 1000 ? 1 : 0;
    if (a == kLinkCheckRegister) return 0;
    return std::nullopt;
}

QByteArray SimInstrument::handle(uint8_t function, const QByteArray& data) {
    if (function == kRead) {
        // A read request is exactly a 2-byte start and a 2-byte count.
        if (data.size() != 4) return exception_pdu(function, kIllegalValue);
        const int start = get16(data, 0);
        const int count = get16(data, 2);
        if (count < 1 || count > kMaxReadCount) return exception_pdu(function, kIllegalValue);
        QByteArray out;
        out.append(char(function));
        // The byte count fits in one byte because count is at most 125, giving 250.
        out.append(char(2 * count));
        for (int a = start; a < start + count; ++a) {
            const std::optional<uint16_t> v = read_register(a);
            // One unmapped address fails the whole read and discards the partial reply.
            if (!v) return exception_pdu(function, kIllegalAddress);
            put16(out, *v);
        }
        return out;
    }
    if (function == kWrite) {
        if (data.size() < 5) return exception_pdu(function, kIllegalValue);
        const int start = get16(data, 0);
        const int count = get16(data, 2);
        const int bytes = uint8_t(data.at(4));
        // The byte count must match count and the payload length: count 2 needs 4 bytes and a
        // 9-byte request.
        if (count < 1 || count > kMaxWriteCount || bytes != 2 * count || data.size() != 5 + bytes)
            return exception_pdu(function, kIllegalValue);
        Registers values;
        for (int i = 0; i < count; ++i) values.push_back(get16(data, 5 + 2 * i));
        // write_registers returns 0 on success, otherwise the exception code to send.
        if (const uint8_t code = write_registers(start, values)) return exception_pdu(function, code);
        QByteArray out;
        out.append(char(function));
        put16(out, uint16_t(start));
        put16(out, uint16_t(count));
        return out;
    }
    return exception_pdu(function, kIllegalFunction);
}

// A write must fall wholly inside one block or match one single-register address exactly. A write
// that straddles blocks or overruns one matches no branch and gets kIllegalAddress. Returns 0 on
// success or an exception code.
uint8_t SimInstrument::write_registers(int start, const Registers& values) {
    const int count = int(values.size());
    const int end = start + count; // one past the last register
    auto within = [&](int first, int n) { return start >= first && end <= first + n; };

    if (within(kParameterBlock, parameter_registers())) {
        for (int i = 0; i < count; ++i) main_parameters[start - kParameterBlock + i] = values[i];
    } else if (within(kSwitchBlock, kSwitchRegisters)) {
        for (int i = 0; i < count; ++i) switches[start - kSwitchBlock + i] = values[i];
    } else if (within(kInputBlock, kInputRegisters)) {
        for (int i = 0; i < count; ++i) inputs[start - kInputBlock + i] = values[i];
    } else if (start == kRecipeCount && count == 1) {
        // The count cannot exceed the instrument's recipe capacity.
        if (values[0] > recipe_capacity) return kIllegalValue;
        recipe_count = values[0];
    } else if (within(kRecipeHeader, kRecipeHeaderRegisters)) {
        // Staged only; nothing reaches recipes until the mailbox stores it.
        for (int i = 0; i < count; ++i) recipe_stage_[start - kRecipeHeader + i] = values[i];
    } else if (within(kRecipeStep, kRecipeStepRegisters)) {
        for (int i = 0; i < count; ++i) step_stage_[start - kRecipeStep + i] = values[i];
    } else if (start == kActivityCount && count == 1) {
        if (values[0] > kMaxActivities) return kIllegalValue;
        activity_count = values[0];
    } else if (within(kActivityBlock, activity_write_registers())) {
        for (int i = 0; i < count; ++i) activity_stage_[start - kActivityBlock + i] = values[i];
    } else if (start == kMailbox && count == kMailboxRegisters) {
        if (values[0] != 0) return kIllegalValue;
        return run_command(values[1], values[2]);
    } else if (start == kMailboxCommand && count == 1) {
        // Only kApplyParameters is accepted here, and it just counts the request.
        if (values[0] != kApplyParameters) return kIllegalValue;
        ++parameters_applied;
    } else if (has_texts() && within(kTextBlock, kTextRegisters)) {
        for (int i = 0; i < count; ++i) text_stage_[start - kTextBlock + i] = values[i];
    } else {
        return kIllegalAddress;
    }
    return 0;
}

uint8_t SimInstrument::run_command(int n, int command) {
    switch (command) {
    case kSelectRecipe:
        if (n < 1 || n > recipe_capacity) return kIllegalValue;
        selected_recipe_ = n;
        // Selecting a recipe resets the step to 1, so the step registers show its first step.
        selected_step_ = 1;
        return 0;
    case kStoreRecipe:
        if (n < 1 || n > recipe_capacity) return kIllegalValue;
        // Commits the staged header with every step stored since the last recipe store, then
        // clears the pending steps so the next recipe starts empty.
        recipes[n - 1].header = recipe_stage_;
        recipes[n - 1].steps = steps_being_written_;
        steps_being_written_ = {};
        return 0;
    case kSelectStep:
        // A step can be selected only after a recipe is, since reads index recipes by
        // selected_recipe_.
        if (n < 1 || n > kMaxSteps || selected_recipe_ < 1) return kIllegalValue;
        selected_step_ = n;
        return 0;
    case kStoreStep:
        if (n < 1 || n > kMaxSteps) return kIllegalValue;
        steps_being_written_[n - 1] = step_stage_;
        return 0;
    case kSelectActivity:
        if (n < 1 || n > kMaxActivities) return kIllegalValue;
        selected_activity_ = n;
        return 0;
    case kStoreActivity: {
        if (n < 1 || n > kMaxActivities) return kIllegalValue;
        auto& block = activities[n - 1];
        // The block is cleared first, so registers past activity_write_registers() become zero.
        block = {};
        for (int i = 0; i < activity_write_registers(); ++i) block[i] = activity_stage_[i];
        return 0;
    }
    case kSelectHeader: case kSelectCodeName: case kSelectCode: {
        const TextKind kind = command == kSelectHeader ? TextKind::Header
                              : command == kSelectCodeName ? TextKind::CodeName : TextKind::Code;
        // Range checks go through text(), so selection and storage accept the same numbers.
        if (!has_texts() || !text(kind, n)) return kIllegalValue;
        selected_text_kind_ = kind;
        selected_text_ = n;
        return 0;
    }
    case kStoreHeader: case kStoreCodeName: case kStoreCode: {
        const TextKind kind = command == kStoreHeader ? TextKind::Header
                              : command == kStoreCodeName ? TextKind::CodeName : TextKind::Code;
        TextBlock* t = has_texts() ? text(kind, n) : nullptr;
        if (!t) return kIllegalValue;
        *t = text_stage_;
        return 0;
    }
    default:
        return kIllegalValue;
    }
}

} // namespace qzrsim
