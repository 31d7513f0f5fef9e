/*
 * Converts between number texts and the integer forms the registers hold, without passing decimal
 * text through a double. A text is parsed into a sign, an ASCII digit string and a point position,
 * and scaling, rounding and formatting all work on that digit string. scale_decimal and its
 * bounded form turn text into scaled integers, format_scaled and format_float turn values back
 * into text, and the register helpers pack integers into 16-bit halves. Failures throw
 * ConversionError with a message built by text().
 */
#include "formats.h"

#include "texts.h"

#include <QLocale>

namespace mixora {
namespace {

// A decimal number as written: sign, all digits, and where the point falls among them.
struct DecimalText {
    bool negative = false;
    QByteArray digits; // no sign, no point
    int point = 0;     // digits before the decimal point (may be < 0 or > digits.size())
};

// After trimming, the text must be an optional sign, digits, an optional point with digits and an
// optional exponent, and nothing else: "5." and ".5" pass, while "." and "1e" fail. The unicode()
// < 128 check refuses digits of other scripts that isDigit accepts. Example: "-0.0125e2" gives
// negative, digits "00125" and point 1 + 2 = 3, which is 1.25.
bool parse_decimal_text(const QString& input, DecimalText& out) {
    const QString text = input.trimmed();
    int i = 0;
    const int n = text.size();
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        out.negative = text[i] == u'-';
        ++i;
    }
    int int_digits = 0, frac_digits = 0;
    while (i < n && text[i].isDigit() && text[i].unicode() < 128) {
        out.digits.append(char(text[i].unicode()));
        ++i, ++int_digits;
    }
    if (i < n && text[i] == u'.') {
        ++i;
        while (i < n && text[i].isDigit() && text[i].unicode() < 128) {
            out.digits.append(char(text[i].unicode()));
            ++i, ++frac_digits;
        }
    }
    if (int_digits + frac_digits == 0) return false;
    out.point = int_digits;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        bool exp_negative = false;
        if (i < n && (text[i] == u'+' || text[i] == u'-')) {
            exp_negative = text[i] == u'-';
            ++i;
        }
        int exponent = 0, exp_digits = 0;
        while (i < n && text[i].isDigit() && text[i].unicode() < 128) {
            exponent = exponent * 10 + (text[i].unicode() - '0');
            ++i, ++exp_digits;
            if (exponent > 400) return false; // beyond any double
        }
        if (exp_digits == 0) return false;
        out.point += exp_negative ? -exponent : exponent;
    }
    return i == n;
}

// Any position outside the digit string reads as '0', so a point beyond the digits implies zeros:
// digits "15" with point 4 read as 1500.
char digit_at(const DecimalText& d, int index) {
    return index >= 0 && index < d.digits.size() ? d.digits[index] : '0';
}

// Rounds the exact decimal string to `decimals` places, half away from zero, and returns it as
// integer digits (value × 10^decimals, without sign).
QByteArray round_half_up_digits(const DecimalText& d, int decimals) {
    // Only the first dropped digit decides, and the magnitude is rounded before any sign, which
    // gives half away from zero. Example: 0.005 at 2 decimals (digits "0005", point 1) keeps
    // "000", and the next '5' carries to "001". "999" carrying past its start becomes "1000".
    const int keep = d.point + decimals;
    QByteArray kept;
    for (int i = 0; i < keep; ++i) kept.append(digit_at(d, i));
    if (kept.isEmpty()) kept = "0";
    if (digit_at(d, keep) >= '5') {
        int i = kept.size() - 1;
        while (i >= 0 && kept[i] == '9') kept[i--] = '0';
        if (i < 0)
            kept.prepend('1');
        else
            kept[i] = kept[i] + 1;
    }
    return kept;
}

// Leading zeros are removed, but decimals + 1 digits always remain, so digits "001" at 2 decimals
// give "0.01". A result made only of zeros loses its minus sign.
QString digits_to_text(bool negative, QByteArray digits, int decimals) {
    while (digits.size() > decimals + 1 && digits[0] == '0') digits.remove(0, 1);
    while (digits.size() < decimals + 1) digits.prepend('0');
    QString text = QString::fromLatin1(digits.left(digits.size() - decimals));
    if (decimals > 0) text += u'.' + QString::fromLatin1(digits.right(decimals));
    const bool zero = digits.count('0') == digits.size();
    return negative && !zero ? u'-' + text : text;
}

// Shortest exact form: trailing zeros of the fraction and a bare point removed.
QString shortest_form(const DecimalText& d) {
    // decimals counts the digits after the point. Digits "12340" with point 2 give 3; the trailing
    // zero is then dropped and the text is "12.34".
    int decimals = qMax(0, int(d.digits.size()) - d.point);
    QByteArray digits;
    for (int i = 0; i < d.point + decimals; ++i) digits.append(digit_at(d, i));
    while (decimals > 0 && digits.endsWith('0')) {
        digits.chop(1);
        --decimals;
    }
    return digits_to_text(d.negative, digits, decimals);
}

QString general_text(double value) {
    // 15 significant digits, then the exponent removed by the exact formatter
    return QString::number(value, 'g', 15);
}

} // namespace

QString float_error(const QString& text) {
    return mixora::text(T_NumeroDecimaleNonValido).arg(text);
}

QString integer_error(const QString& text) {
    return mixora::text(T_NumeroInteroNonValido).arg(text);
}

// This check is stricter than parse_decimal_text: no trimming, no exponent, a digit before any
// point and at least one after it. Both ".5" and "5." fail.
bool is_plain_decimal(const QString& text) {
    int i = 0;
    const int n = text.size();
    if (i < n && (text[i] == u'+' || text[i] == u'-')) ++i;
    int digits = 0;
    while (i < n && text[i] >= u'0' && text[i] <= u'9') ++i, ++digits;
    if (digits == 0) return false;
    if (i < n && text[i] == u'.') {
        ++i;
        int frac = 0;
        while (i < n && text[i] >= u'0' && text[i] <= u'9') ++i, ++frac;
        if (frac == 0) return false;
    }
    return i == n;
}

// The digits up to keep form the magnitude and the rest are dropped, which is TowardZero. HalfEven
// then adds one when the first dropped digit is above 5, or is 5 with a nonzero digit after it or
// an odd magnitude: at scale 0, "2.5" gives 2, "3.5" gives 4 and "2.51" gives 3. The sign is
// applied last by unsigned negation.
int64_t scale_decimal(const QString& text, int scale, Rounding rounding) {
    DecimalText d;
    if (!parse_decimal_text(text, d)) throw ConversionError(float_error(text));
    const int keep = d.point + scale; // digits that form the integer result
    uint64_t value = 0;
    for (int i = 0; i < keep; ++i) value = value * 10 + uint64_t(digit_at(d, i) - '0');
    if (rounding == Rounding::HalfEven) {
        const char first = digit_at(d, keep);
        bool rest_nonzero = false;
        for (int i = qMax(keep + 1, 0); i < d.digits.size(); ++i)
            if (d.digits[i] != '0') rest_nonzero = true;
        if (first > '5' || (first == '5' && (rest_nonzero || (value & 1)))) ++value;
    }
    if (d.negative) value = uint64_t(0) - value;
    return int64_t(value);
}

int64_t scale_decimal_within(const QString& text, int scale, Rounding rounding, int64_t lo, int64_t hi) {
    DecimalText d;
    if (!parse_decimal_text(text, d)) throw ConversionError(float_error(text));
    // More significant digits than any register holds: out of range before any arithmetic.
    int significant = 0;
    // Eighteen significant digits stay below 10^18, inside int64_t even after rounding adds one,
    // so scale_decimal below cannot wrap.
    for (int i = 0; i < d.point + scale; ++i)
        if (significant > 0 || digit_at(d, i) != '0') ++significant;
    if (significant > 18) throw ConversionError(range_error(text, lo, hi, scale));
    const int64_t value = scale_decimal(text, scale, rounding);
    if (value < lo || value > hi) throw ConversionError(range_error(text, lo, hi, scale));
    return value;
}

int decimal_places(const QString& text) {
    DecimalText d;
    if (!parse_decimal_text(text, d)) return -1;
    // Trailing zeros do not count, and the exponent moves the point: "1.5e3" has digits "15" and
    // point 4, so it needs 0 places.
    int last = int(d.digits.size());
    while (last > 0 && d.digits[last - 1] == '0') --last;
    return qMax(0, last - d.point);
}

int64_t parse_integer_within(const QString& text, int64_t lo, int64_t hi) {
    const int64_t value = parse_integer(text);
    if (value < lo || value > hi) throw ConversionError(range_error(text, lo, hi, 0));
    return value;
}

QString range_error(const QString& text, int64_t lo, int64_t hi, int scale) {
    return mixora::text(T_FuoriLimiti).arg(text.trimmed(), format_scaled(lo, scale, -1), format_scaled(hi, scale, -1));
}

int32_t parse_integer(const QString& text) {
    const QString t = text.trimmed();
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok, 10);
    // An inner space is refused, and so is any value outside the int32_t range.
    if (!ok || v < INT32_MIN || v > INT32_MAX || t.contains(u' ')) throw ConversionError(integer_error(text));
    return int32_t(v);
}

QString format_scaled(int64_t raw, int scale, int shown) {
    DecimalText d;
    d.negative = raw < 0;
    // The magnitude is taken in unsigned arithmetic, so INT64_MIN causes no signed overflow.
    // Example: raw 12345, scale 2, shown 1 gives digits "12345" and point 3, which round to "1235"
    // and print as "123.5".
    const uint64_t magnitude = d.negative ? uint64_t(0) - uint64_t(raw) : uint64_t(raw);
    d.digits = QByteArray::number(magnitude);
    d.point = int(d.digits.size()) - scale;
    if (shown < 0) return shortest_form(d);
    return digits_to_text(d.negative, round_half_up_digits(d, shown), shown);
}

QString weight_format_for(int decimals) {
    if (decimals <= 0) return QStringLiteral("0");
    // Decimals above 5 are capped: "0.00000".left(d + 2) gives "0.00" for 2 and "0.00000" for 7.
    return QStringLiteral("0.00000").left(qMin(decimals, 5) + 2);
}

int decimals_shown(const QString& format) {
    if (format.isEmpty()) return -1;
    const int point = format.indexOf(u'.');
    return point < 0 ? 0 : int(format.size()) - point - 1;
}

int32_t weight_to_raw(const QString& text, int decimals, Rounding rounding) {
    // Only the low 32 bits of the scaled value are kept, and they are read as signed.
    return int32_t(uint32_t(uint64_t(scale_decimal(text, decimals, rounding))));
}

QString weight_from_raw(int32_t raw, int decimals, const QString& format) {
    return format_scaled(raw, decimals, decimals_shown(format));
}

// The high half comes first: -1 splits into 0xFFFF and 0xFFFF, and join_registers undoes the
// split.
void split_registers(int32_t raw, uint16_t& high, uint16_t& low) {
    high = uint16_t(uint32_t(raw) >> 16);
    low = uint16_t(uint32_t(raw) & 0xFFFF);
}

int32_t join_registers(uint16_t high, uint16_t low) {
    return int32_t((uint32_t(high) << 16) | low);
}

uint16_t tenths_to_register(const QString& text, Rounding rounding) {
    return uint16_t(uint64_t(scale_decimal(text, 1, rounding)));
}

QString tenths_from_register(uint16_t value) {
    return format_scaled(value, 1, 1);
}

// The low 16 bits of the parsed value are kept, so "-1" becomes 65535.
uint16_t number_to_register(const QString& text) {
    return uint16_t(uint32_t(parse_integer(text)));
}

QString number_from_register(uint16_t value) {
    return QString::number(value);
}

QString format_general(double value) {
    DecimalText d;
    // Infinity and NaN print as text the parser rejects, so they are returned as Qt wrote them.
    if (!parse_decimal_text(general_text(value), d)) return general_text(value); // inf or nan
    return shortest_form(d);
}

double parse_float(const QString& text) {
    DecimalText d;
    // The text is checked by parse_decimal_text first, so only the forms it accepts reach
    // QLocale::c() for conversion.
    if (!parse_decimal_text(text, d)) throw ConversionError(float_error(text));
    bool ok = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok) throw ConversionError(float_error(text));
    return v;
}

QString format_float(double value, const QString& format) {
    DecimalText d;
    // The 15-digit decimal text of the double is rounded, not the binary value. 2.675 is stored
    // just below 2.675, prints as "2.675" and so gives "2.68" with the format "0.00".
    if (!parse_decimal_text(general_text(value), d)) return general_text(value);
    const int shown = decimals_shown(format);
    if (shown < 0) return shortest_form(d);
    return digits_to_text(d.negative, round_half_up_digits(d, shown), shown);
}

} // namespace mixora
