/*
 * Checks a text one character at a time against the Windows-1252 round trip of register_text. It
 * stops at the first character that fails and, when asked, describes it through the
 * T_CarattereNonAmmesso text.
 */
#include "instrument_text.h"

#include "register_text.h"
#include "texts.h"

namespace mixora {

bool fits_instrument_text(const QString& text, QString* why, bool keep_glyphless) {
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (keep_glyphless && is_glyphless_byte(c)) continue;
        const bool control = c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F);
        // A character is encodable when turning it into a byte and back gives it unchanged; a
        // character without a byte comes back as '?', so it fails. Because the glyphless check
        // runs first, keep_glyphless lets U+0081 pass even though it lies in the control range.
        const bool encodable = !c.isSurrogate() && from_cp1252(to_cp1252(QString(c))) == QString(c);
        if (!control && encodable) continue;
        if (why) {
            // A surrogate pair is one character; a control character has no face, only its code.
            const bool pair = c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
            const char32_t code = pair ? QChar::surrogateToUcs4(c, text.at(i + 1)) : c.unicode();
            QString shown = QStringLiteral("U+%1").arg(uint(code), 4, 16, QChar(u'0')).toUpper();
            if (!control) shown = text.mid(i, pair ? 2 : 1) + QStringLiteral(" (") + shown + u')';
            *why = mixora::text(T_CarattereNonAmmesso).arg(shown);
        }
        return false;
    }
    return true;
}

} // namespace mixora
