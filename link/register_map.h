#pragma once
// The instrument's registers as the program uses them: start registers, block lengths by firmware
// generation, which write acknowledgements are accepted and the command mailbox's codes. The reply
// handler, the transfers and the simulated instrument all read this one table.

#include "identification.h"

#include <cstdint>
#include <optional>

namespace mixora {

// Start registers.
inline constexpr uint16_t kParameterBlock = 100;   // main parameter block (20, 21 or 23 registers)
inline constexpr uint16_t kSwitchBlock = 150;      // parameters 18 and 19
inline constexpr uint16_t kRecipeCount = 200;      // read: count, header and step 1 (12 registers)
inline constexpr uint16_t kRecipeHeader = 201;     // write: name and step count (8 registers)
inline constexpr uint16_t kRecipeStep = 209;       // step: activity and setpoint (3 registers)
inline constexpr uint16_t kActivityCount = 250;    // read: count and the activity block
inline constexpr uint16_t kActivityBlock = 251;    // write: the activity block
inline constexpr uint16_t kMailbox = 500;          // 0, item number, command
inline constexpr uint16_t kMailboxCommand = 502;   // written alone with kApplyParameters
inline constexpr uint16_t kTextBlock = 600;        // one print header, code name or code
inline constexpr uint16_t kDecimalsRegister = 1101;
inline constexpr uint16_t kInputBlock = 1400;      // input functions, parameters 20 to 25
inline constexpr uint16_t kIdentificationRegister = 9500;
inline constexpr uint16_t kLinkCheckRegister = 9600;

inline constexpr int kMailboxRegisters = 3;
inline constexpr int kRecipeReadRegisters = 12;
inline constexpr int kRecipeHeaderRegisters = 8;
inline constexpr int kRecipeStepRegisters = 3;
inline constexpr int kSwitchRegisters = 2;
inline constexpr int kInputRegisters = 6;
inline constexpr int kTextRegisters = 12;
inline constexpr int kCodeNameTextRegisters = 8; // a code name carries 16 characters
inline constexpr int kNameRegisters = 7;         // activity description and recipe name
inline constexpr int kIdentificationRegisters = 6;

// Mailbox command codes: a select presents item n in its block, a store keeps what was staged.
enum MailboxCommand : uint16_t {
    kSelectRecipe = 16,
    kStoreRecipe = 17,
    kSelectStep = 18,
    kStoreStep = 19,
    kSelectActivity = 20,
    kStoreActivity = 21,
    kSelectHeader = 33,
    kStoreHeader = 34,
    kSelectCodeName = 35,
    kStoreCodeName = 36,
    kSelectCode = 37,
    kStoreCode = 38,
};
inline constexpr uint16_t kApplyParameters = 7; // into 502: take over the parameters just written

// Registers read at `reg` for this generation; nullopt: the program never reads there.
std::optional<int> read_registers(uint16_t reg, const Generation& g);
// Byte count a read reply at `reg` must carry; -1: not checked (the link check); nullopt: not read.
std::optional<int> expected_byte_count(uint16_t reg, const Generation& g);
// Start registers whose write acknowledgements are accepted.
bool write_ack_accepted(uint16_t reg);

} // namespace mixora
