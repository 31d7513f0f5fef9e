#pragma once
// The register model of the simulated instrument: what a QZR4850 keeps and answers, as far as
// the program relies on it. Works on Modbus PDUs (function code and data); the line is elsewhere.

#include "register_map.h"

#include <QByteArray>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace qzrsim {

constexpr int kMaxActivities = 50;
constexpr int kMaxRecipeCapacity = 1000;
constexpr int kMaxSteps = 20;
constexpr int kActivityRegisters = 26; // 251-276, long layout
constexpr int kMainParameters = 23;    // 100-122

// Modbus exception codes.
constexpr uint8_t kIllegalFunction = 1;
constexpr uint8_t kIllegalAddress = 2;
constexpr uint8_t kIllegalValue = 3;

using Registers = std::vector<uint16_t>;
using Block3 = std::array<uint16_t, 3>;
using mixora::kTextRegisters;
using TextBlock = std::array<uint16_t, kTextRegisters>;

struct Recipe {
    std::array<uint16_t, 8> header{}; // 201-207 name, 208 step count
    std::array<Block3, kMaxSteps> steps{};
};

enum class TextKind { None, Header, CodeName, Code };

class SimInstrument {
public:
    int variant = 7;
    int release = 20;
    int decimals = 2;
    int recipe_capacity = 1000;

    std::array<uint16_t, kMainParameters> main_parameters{};
    std::array<uint16_t, 2> switches{};
    std::array<uint16_t, 6> inputs{};
    std::array<std::array<uint16_t, kActivityRegisters>, kMaxActivities> activities{};
    int activity_count = 0;
    std::vector<Recipe> recipes = std::vector<Recipe>(kMaxRecipeCapacity);
    int recipe_count = 0;
    std::array<TextBlock, 3> headers{};
    std::array<TextBlock, 5> code_names{};
    std::array<TextBlock, 5> codes{};
    int parameters_applied = 0; // times 502 := 7 was written

    // Block lengths of this generation.
    bool is07() const { return variant == 7; }
    int activity_write_registers() const;  // 23, 25 or 26
    int parameter_registers() const;       // 20, 21 or 23
    bool has_texts() const;

    // Answers one request: the reply PDU (function code and data), or an exception PDU.
    QByteArray handle(uint8_t function, const QByteArray& data);

private:
    std::optional<uint16_t> read_register(int address) const;
    uint8_t write_registers(int start, const Registers& values); // 0 or an exception code
    uint8_t run_command(int item, int command);
    TextBlock* text(TextKind kind, int n);

    // What a select command presents, and the staging blocks a store command keeps.
    int selected_activity_ = 0;
    int selected_recipe_ = 0;
    int selected_step_ = 1;
    TextKind selected_text_kind_ = TextKind::None;
    int selected_text_ = 0;
    std::array<uint16_t, kActivityRegisters> activity_stage_{};
    std::array<uint16_t, 8> recipe_stage_{};
    Block3 step_stage_{};
    std::array<Block3, kMaxSteps> steps_being_written_{};
    TextBlock text_stage_{};
};

} // namespace qzrsim
