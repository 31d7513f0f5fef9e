/*
 * Checks typed values against what their registers can hold, and builds the message the user sees.
 * Each check tests the form first, then the decimal count, then a digit-count bound before
 * scaling, and only then the exact range of the scaled value. A good value gives an empty string.
 */
#include "value_checks.h"

#include "formats.h"
#include "identification.h"
#include "texts.h"

#include <cmath>
#include <cstdint>

namespace mixora {
namespace {

int decimals_of(const QString& plain) {
    // Counts the characters after the point, so trailing zeros count too: "12.340" gives 3.
    const int point = plain.indexOf(u'.');
    return point < 0 ? 0 : int(plain.size()) - point - 1;
}

// Digits before the point, leading zeros and sign left out: more than this many cannot fit.
int integer_digits(const QString& plain) {
    // For example, "-007.5" becomes "007", then "7", which gives 1; "000" stops at "0", which also
    // gives 1.
    QString whole = plain.section(u'.', 0, 0);
    if (whole.startsWith(u'-') || whole.startsWith(u'+')) whole.remove(0, 1);
    while (whole.size() > 1 && whole.startsWith(u'0')) whole.remove(0, 1);
    return int(whole.size());
}

QString field_name(const QString& caption, const QString& where) {
    // An empty `where` leaves just the caption; otherwise the result is "Ricetta 4, passo 3,
    // Peso".
    return where.isEmpty() ? caption : where + QStringLiteral(", ") + caption;
}

QString too_many_decimals(const QString& caption, const QString& text, const QString& where, int decimals) {
    return mixora::text(T_TroppiDecimali) + QStringLiteral(" - ") + field_name(caption, where) + QStringLiteral(": ") +
           text + u' ' + mixora::text(T_DecimaliAmmessi).arg(decimals);
}

QString not_a_number(const QString& error, const QString& caption, const QString& where) {
    return error + QStringLiteral(" - ") + field_name(caption, where);
}

QString allowed(int64_t lo, int64_t hi, int scale) {
    return text(T_Ammessi).arg(format_scaled(lo, scale, -1), format_scaled(hi, scale, -1));
}

} // namespace

QString range_message(const QString& caption, const QString& value, const QString& where, const QString& allowed) {
    QString message = text(T_ValoreFuoriLimiti) + QStringLiteral(" - ") + field_name(caption, where) +
                      QStringLiteral(": ") + value;
    // The "allowed" part is added only when a caller supplies it.
    if (!allowed.isEmpty()) message += u' ' + allowed;
    return message;
}

QString typed_decimal(const QString& value) {
    QString t = value.trimmed();
    t.replace(u',', u'.');
    return t;
}

QString weight_problem(const QString& value, const Identification& ident, const QString& caption,
                       const QString& where) {
    if (!is_plain_decimal(value)) return not_a_number(float_error(value), caption, where);
    // When the weight format is empty, any number of decimals passes and scaling uses 0 decimals.
    const bool decimals_known = !ident.weight_format.isEmpty();
    const int d = decimals_known ? ident.decimals : 0;
    if (decimals_known && decimals_of(value) > d) return too_many_decimals(caption, value, where, d);
    const QString range = allowed(INT32_MIN, INT32_MAX, d);
    // Twelve digits already go beyond a 32-bit value at any scale, so such values are refused
    // before scaling, and the scaled number stays well inside int64.
    if (integer_digits(value) + d > 12) return range_message(caption, value, where, range);
    // With known decimals, the earlier check makes scaling exact; rounding matters only at d = 0
    // with decimals typed, where half-even turns "2.5" into 2.
    const int64_t raw = scale_decimal(value, d, Rounding::HalfEven);
    if (raw < INT32_MIN || raw > INT32_MAX) return range_message(caption, value, where, range);
    return {};
}

QString tenths_problem(const QString& value, const QString& caption, double max, const QString& where) {
    if (!is_plain_decimal(value)) return not_a_number(float_error(value), caption, where);
    if (decimals_of(value) > 1) return too_many_decimals(caption, value, where, 1);
    // The default max of 6553.5 gives a top of 65535 tenths; llround keeps a product like
    // 65534.9999 from falling short.
    const int64_t top = std::llround(max * 10);
    if (integer_digits(value) > 6) return range_message(caption, value, where, allowed(0, top, 1));
    const int64_t raw = scale_decimal(value, 1, Rounding::HalfEven);
    // Negative tenths fail here, for example "-0.5", which scales to -5.
    if (raw < 0 || raw > top) return range_message(caption, value, where, allowed(0, top, 1));
    return {};
}

QString number_problem(const QString& value, const QString& caption, const QString& where) {
    // An empty string, a sign, spaces or a point all make the value not a number.
    bool digits_only = !value.isEmpty();
    for (QChar c : value)
        if (c < u'0' || c > u'9') digits_only = false;
    if (!digits_only) return not_a_number(integer_error(value), caption, where);
    // The digit count is checked first so toInt never sees a huge value: "123456" fails on length,
    // and "0065536" has 5 digits but is over 65535.
    if (integer_digits(value) > 5 || value.toInt() > 65535)
        return range_message(caption, value, where, allowed(0, 65535, 0));
    return {};
}

} // namespace mixora
