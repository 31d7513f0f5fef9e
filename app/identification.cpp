/*
 * Decodes the identification and decimals registers into Identification fields, and maps the
 * variant and release to the Generation row that fixes register counts, columns and the input
 * list.
 */
#include "identification.h"

#include "formats.h"

namespace mixora {

// The number is zero-padded and only the last two characters are kept: 7 gives "07" and 123 gives
// "23".
QString variant_text(int variant_byte) {
    return (QStringLiteral("0") + QString::number(variant_byte)).right(2);
}

Generation Identification::generation() const {
    // Releases are in tenths. Any variant other than "07", or a release below 11, takes the first
    // row; "07" then splits at 15, 17 and 20.
    if (!release_at_least(11)) {
        return {24, 23, 15, 20, false, false,
                is15() ? InputList::Functions13 : is07() ? InputList::Functions12 : InputList::None};
    }
    if (release < 15) return {26, 25, 17, 21, true, false, InputList::Functions12};
    if (release < 17) return {26, 25, 17, 21, true, false, InputList::Functions16};
    if (release < 20) return {27, 26, 18, 21, true, false, InputList::Functions16};
    return {27, 26, 18, 23, true, true, InputList::Functions17};
}

void Identification::apply_identification(uint16_t reg9500, uint16_t reg9505) {
    // Example: 0x0714 gives variant "07", release 20 and code "0720", which title_suffix shows as
    // "Rel.2.0".
    variant = variant_text(reg9500 >> 8);
    release = reg9500 & 0xFF;
    code = variant + (QStringLiteral("00") + QString::number(release)).right(2);
    recipe_capacity = reg9505 == 1 ? 1000 : 100;
}

void Identification::apply_decimals(uint16_t reg1101) {
    decimals = reg1101 & 0xFF;
    weight_format = weight_format_for(decimals);
}

QString Identification::title_suffix() const {
    return QStringLiteral(" - QZR4850 Pr.") + variant + QStringLiteral(" Rel.") +
           format_scaled(release, 1, 1);
}

} // namespace mixora
