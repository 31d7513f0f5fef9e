#pragma once
// What the connected instrument said about itself, and the one table of firmware generations
// that decides register layouts, visible columns and pages.

#include <QString>
#include <atomic>

namespace mixora {

enum class InputList { None, Functions12, Functions16, Functions17, Functions13 };

// One row of the generation table.
struct Generation {
    int activity_read_registers;  // block read at 250 (count register included)
    int activity_write_registers; // block written at 251
    int sg1_columns;              // 15, 17 or 18
    int parameter_registers;      // main parameter block at 100
    bool timer_stop_shown;        // Panel17, parameter 17
    bool codes_shown;             // Panel26, Panel27, page "CODICI", headers and codes exchanged
    InputList input_list;
};

struct Identification {
    QString variant;          // two characters, empty until identified
    int release = 0;          // firmware release × 10
    int recipe_capacity = 1000;
    int decimals = 0;         // weight decimals d
    QString weight_format;    // empty until the decimals are known
    QString code;             // variant + release as two digits; empty after a failed probe
    std::atomic<bool> instrument_ready{false};

    bool is07() const { return variant == QLatin1String("07"); }
    bool is15() const { return variant == QLatin1String("15"); }
    // Release thresholds apply to variant "07" only.
    bool release_at_least(int release_threshold) const { return is07() && release >= release_threshold; }

    Generation generation() const;

    // Register 9500: high byte the variant, low byte the release.
    void apply_identification(uint16_t reg9500, uint16_t reg9505);
    // Register 1101: low byte the decimals.
    void apply_decimals(uint16_t reg1101);
    // Title suffix " - QZR4850 Pr.07 Rel.2.0"
    QString title_suffix() const;
};

QString variant_text(int variant_byte);

} // namespace mixora
