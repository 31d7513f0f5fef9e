#include "value_checks.h"

#include "formats.h"
#include "identification.h"
#include "texts.h"

#include <cmath>
#include <cstdint>

namespace mixora {
namespace {

int decimals_of(const QString& plain) {
    const int point = plain.indexOf(u'.');
    return point < 0 ? 0 : int(plain.size()) - point - 1;
}

// Digits before the point, leading zeros and sign left out: more than this many cannot fit.
int integer_digits(const QString& plain) {
    QString whole = plain.section(u'.', 0, 0);
    if (whole.startsWith(u'-') || whole.startsWith(u'+')) whole.remove(0, 1);
    while (whole.size() > 1 && whole.startsWith(u'0')) whole.remove(0, 1);
    return int(whole.size());
}

QString too_many_decimals(const QString& caption, const QString& text) {
    return mixora::text(T_TroppiDecimali) + QStringLiteral(" - ") + caption + QStringLiteral(": ") + text;
}

} // namespace

QString range_message(const QString& caption, const QString& value) {
    return text(T_ValoreFuoriLimiti) + QStringLiteral(" - ") + caption + QStringLiteral(": ") + value;
}

QString weight_problem(const QString& value, const Identification& ident, const QString& caption) {
    if (!is_plain_decimal(value)) return float_error(value);
    const bool decimals_known = !ident.weight_format.isEmpty();
    const int d = decimals_known ? ident.decimals : 0;
    if (decimals_known && decimals_of(value) > d) return too_many_decimals(caption, value);
    if (integer_digits(value) + d > 12) return range_message(caption, value);
    const int64_t raw = scale_decimal(value, d, Rounding::HalfEven);
    if (raw < INT32_MIN || raw > INT32_MAX) return range_message(caption, value);
    return {};
}

QString tenths_problem(const QString& value, const QString& caption, double max) {
    if (!is_plain_decimal(value)) return float_error(value);
    if (decimals_of(value) > 1) return too_many_decimals(caption, value);
    if (integer_digits(value) > 6) return range_message(caption, value);
    const int64_t raw = scale_decimal(value, 1, Rounding::HalfEven);
    if (raw < 0 || raw > std::llround(max * 10)) return range_message(caption, value);
    return {};
}

QString number_problem(const QString& value, const QString& caption) {
    bool digits_only = !value.isEmpty();
    for (QChar c : value)
        if (c < u'0' || c > u'9') digits_only = false;
    if (!digits_only) return integer_error(value);
    if (integer_digits(value) > 5 || value.toInt() > 65535) return range_message(caption, value);
    return {};
}

} // namespace mixora
