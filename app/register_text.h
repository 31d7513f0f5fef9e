#pragma once
// Single-byte instrument texts (Windows-1252) and their register form: two characters per
// register, the first in the low byte, 0-terminated unless all 2·R characters are used.

#include <QByteArray>
#include <QString>
#include <QVector>
#include <cstdint>

namespace mixora {

// Characters with no Windows-1252 form become '?'.
QByteArray to_cp1252(const QString& text);
QString from_cp1252(const QByteArray& bytes);

// The text in `registers` registers; a longer text is cut to 2·registers characters.
QVector<uint16_t> pack_text(const QString& text, int registers);
// Reads registers in order, low byte then high byte, up to the first zero byte.
QString unpack_text(const uint16_t* regs, int registers);
QString unpack_text(const QVector<uint16_t>& regs);

// Removes zero characters, which would end the text early on the instrument.
QString without_zero_bytes(const QString& text);

} // namespace mixora
