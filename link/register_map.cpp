/*
 * Answers, from one table of register blocks, how many registers are read at a start register,
 * what byte count that read reply must carry, and whether a write acknowledgement there is
 * accepted. All three go through find(); the two non-fixed lengths take their count from the
 * firmware generation.
 */
#include "register_map.h"

#include <array>

namespace mixora {
namespace {

enum class Length { Fixed, ParameterBlock, ActivityRead };

// count_checked defaults to true; only the link-check entry sets it false.
struct Block {
    uint16_t start;
    bool read;       // read with function 3
    Length length;
    int registers;   // for Length::Fixed
    bool write_acked;
    bool count_checked = true;
};

constexpr std::array<Block, 15> kBlocks{{
    {kParameterBlock, true, Length::ParameterBlock, 0, true},
    {kSwitchBlock, true, Length::Fixed, kSwitchRegisters, true},
    {kRecipeCount, true, Length::Fixed, kRecipeReadRegisters, true},
    {kRecipeHeader, false, Length::Fixed, kRecipeHeaderRegisters, true},
    {kRecipeStep, true, Length::Fixed, kRecipeStepRegisters, true},
    {kActivityCount, true, Length::ActivityRead, 0, true},
    {kActivityBlock, false, Length::Fixed, 0, true},
    {kMailbox, false, Length::Fixed, kMailboxRegisters, true},
    {kMailboxCommand, false, Length::Fixed, 1, true},
    {kTextBlock, true, Length::Fixed, kTextRegisters, true},
    {kDecimalsRegister, true, Length::Fixed, 1, false},
    {kInputBlock, true, Length::Fixed, kInputRegisters, true},
    {kIdentificationRegister, true, Length::Fixed, kIdentificationRegisters, false},
    {kLinkCheckRegister, true, Length::Fixed, 1, false, false},
    {0, false, Length::Fixed, 0, false},
}};

// Entries neither read nor acknowledged, like the final zero entry, are never returned, so such a
// start register counts as unknown.
const Block* find(uint16_t reg) {
    for (const Block& b : kBlocks)
        if (b.start == reg && (b.read || b.write_acked)) return &b;
    return nullptr;
}

} // namespace

std::optional<int> read_registers(uint16_t reg, const Generation& g) {
    const Block* b = find(reg);
    if (!b || !b->read) return std::nullopt;
    switch (b->length) {
    case Length::ParameterBlock: return g.parameter_registers;
    case Length::ActivityRead: return g.activity_read_registers;
    case Length::Fixed: break;
    }
    return b->registers;
}

std::optional<int> expected_byte_count(uint16_t reg, const Generation& g) {
    const std::optional<int> n = read_registers(reg, g);
    if (!n) return std::nullopt;
    // Two bytes per register: kRecipeCount reads 12 registers, so its reply must say 24; the link
    // check gives -1.
    return find(reg)->count_checked ? 2 * *n : -1;
}

bool write_ack_accepted(uint16_t reg) {
    const Block* b = find(reg);
    return b && b->write_acked;
}

} // namespace mixora
