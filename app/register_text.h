#pragma once
// Single-byte instrument texts (Windows-1252) and their register form: two characters per
// register, the first in the low byte, 0-terminated unless all 2·R characters are used.

#include <QByteArray>
#include <QString>
#include <QVector>
#include <cstdint>

namespace mixora {

// Characters with no Windows-1252 form become '?'. The five bytes the code page leaves without a
// glyph (0x81, 0x8D, 0x8F, 0x90, 0x9D) are the characters U+0081... of the same number both ways,
// so that every byte an instrument text holds comes back unchanged.
QByteArray to_cp1252(const QString& text);
QString from_cp1252(const QByteArray& bytes);

// The text in `registers` registers; a longer text is cut to 2·registers characters.
QVector<uint16_t> pack_text(const QString& text, int registers);
// Reads registers in order, low byte then high byte, up to the first zero byte.
QString unpack_text(const uint16_t* regs, int registers);
QString unpack_text(const QVector<uint16_t>& regs);

// True for the characters that stand for a byte without a glyph.
bool is_glyphless_byte(QChar c);
// The text as it is shown: a byte without a glyph as \x81, every other character as it is.
QString visible_text(const QString& text);

// Removes zero characters, which would end the text early on the instrument.
QString without_zero_bytes(const QString& text);

} // namespace mixora
