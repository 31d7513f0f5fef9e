#pragma once
// Texts the instrument keeps (recipe and activity names, print headers, codes) are single bytes
// in Windows-1252; a character outside it would reach the file and the instrument as "?".

#include <QString>

namespace mixora {

// True when every character of `text` has a Windows-1252 byte and is not a control character.
// Otherwise false, and `why` (when given) says which character cannot be kept, ready for a message.
// With `keep_glyphless`, a byte the code page has no glyph for (U+0081, ...) fits as well: it can
// only have come from the instrument, and it goes back as it came; typing one is refused.
bool fits_instrument_text(const QString& text, QString* why = nullptr, bool keep_glyphless = false);

} // namespace mixora
