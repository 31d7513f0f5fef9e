#pragma once
// Value kinds and their conversions between display text, register form and file text.
// Every number is written and read with "." as decimal separator and no thousands separator,
// whatever the user's locale. Decimal texts are scaled exactly, never through a binary double.

#include <QString>
#include <QVector>
#include <cstdint>
#include <stdexcept>

namespace mixora {

// A text that is not a valid number. The message is the one the user sees.
class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

enum class Rounding {
    HalfEven,   // activity fields
    TowardZero, // parameters and recipe setpoints
};

QString float_error(const QString& text);   // "'%s' is not a valid floating point value"
QString integer_error(const QString& text); // "''%s'' is not a valid integer value"

// True when text is an optional sign, digits, and optionally a point and digits: the only form a
// number may take when it is spliced into a statement text.
bool is_plain_decimal(const QString& text);

// Parses a decimal number and returns value × 10^scale as an integer (wrapping modulo 2^64).
// Throws ConversionError with float_error(text) when text is not a valid number.
int64_t scale_decimal(const QString& text, int scale, Rounding rounding);

// As scale_decimal, but the result must lie within lo..hi (a register's range); a value outside
// throws ConversionError with range_error. Never wraps, whatever the number of digits.
int64_t scale_decimal_within(const QString& text, int scale, Rounding rounding, int64_t lo, int64_t hi);
// Decimals a number text needs to be given exactly ("12.340" needs 2); -1 for a text that is no
// number.
int decimal_places(const QString& text);
// As parse_integer, within lo..hi.
int64_t parse_integer_within(const QString& text, int64_t lo, int64_t hi);
// "'text' è fuori dai limiti ammessi (da lo a hi)", the limits shown at `scale` decimals.
QString range_error(const QString& text, int64_t lo, int64_t hi, int scale);

// Parses a decimal integer; throws ConversionError with integer_error(text) otherwise.
int32_t parse_integer(const QString& text);

// raw / 10^scale as text with `shown` decimals (rounded half away from zero), or in its shortest
// exact form when shown is negative.
QString format_scaled(int64_t raw, int scale, int shown);

// The weight format for d decimals: "0", "0.0", ... up to "0.00000".
QString weight_format_for(int decimals);
// Number of decimals a format such as "0.00" shows; -1 for the empty (general) format.
int decimals_shown(const QString& format);

// weight: signed 32-bit value × 10^d, two registers, high half first
int32_t weight_to_raw(const QString& text, int decimals, Rounding rounding);
QString weight_from_raw(int32_t raw, int decimals, const QString& format);
void split_registers(int32_t raw, uint16_t& high, uint16_t& low);
int32_t join_registers(uint16_t high, uint16_t low);

// tenths: unsigned 16-bit value × 10, shown "0.0"
uint16_t tenths_to_register(const QString& text, Rounding rounding);
QString tenths_from_register(uint16_t value);

// number: unsigned 16-bit decimal integer
uint16_t number_to_register(const QString& text);
QString number_from_register(uint16_t value);

// choice: a position, -1 (not found) travelling as 0xFFFF
inline uint16_t choice_to_register(int position) { return static_cast<uint16_t>(position); }

// The general number format of a double: at most 15 significant digits, no exponent for
// ordinary magnitudes, "." separator. Used for recipe setpoints in the data-set file.
QString format_general(double value);
// Parses a decimal text into a double (setpoints); throws ConversionError.
double parse_float(const QString& text);

// Formats value with a format such as "0.00" (empty format: general form).
QString format_float(double value, const QString& format);

} // namespace mixora
