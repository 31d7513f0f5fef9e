/*
 * Converts between QString and Windows-1252 bytes, and packs those bytes into 16-bit registers,
 * two bytes per register with the first in the low byte. The kHigh table serves both directions
 * for bytes 0x80 to 0x9F. Its zero entries are bytes without a character; they are carried as the
 * character of the same number, so a text read from registers can be written back byte for byte.
 */
#include "register_text.h"

namespace mixora {
namespace {

// Windows-1252 bytes 0x80 to 0x9F; 0 where the code page leaves the byte undefined.
constexpr char16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char encode_char(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return char(c);
    // A byte the code page leaves undefined came in as the character of the same number and goes
    // back as that byte, so that an instrument text survives whatever bytes it holds.
    if (c < 0xA0 && kHigh[c - 0x80] == 0) return char(c);
    // Any other character is looked up in the table, and a character with no byte becomes '?'.
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] != 0 && kHigh[i] == c) return char(0x80 + i);
    return '?';
}

} // namespace

QByteArray to_cp1252(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text) out.append(encode_char(c.unicode()));
    return out;
}

QString from_cp1252(const QByteArray& bytes) {
    QString out;
    out.reserve(bytes.size());
    for (char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        if (u >= 0x80 && u < 0xA0)
            out.append(QChar(kHigh[u - 0x80] ? kHigh[u - 0x80] : char16_t(u)));
        else
            out.append(QChar(char16_t(u)));
    }
    return out;
}

QVector<uint16_t> pack_text(const QString& text, int registers) {
    // Zero characters are removed first, because a zero byte ends the text when it is unpacked.
    // Bytes beyond 2 × registers are cut, and unused registers stay zero. For example, "ABC" in 2
    // registers gives 0x4241 and 0x0043.
    const QByteArray bytes = to_cp1252(without_zero_bytes(text)).left(2 * registers);
    QVector<uint16_t> regs(registers, 0);
    for (int i = 0; i < bytes.size(); ++i) {
        const uint16_t b = static_cast<unsigned char>(bytes[i]);
        regs[i / 2] |= (i % 2 == 0) ? b : uint16_t(b << 8);
    }
    return regs;
}

QString unpack_text(const uint16_t* regs, int registers) {
    QByteArray bytes;
    for (int r = 0; r < registers; ++r) {
        const char low = char(regs[r] & 0xFF), high = char(regs[r] >> 8);
        // The first zero byte, whether low or high, ends the text; the registers after it are not
        // read.
        if (low == 0) break;
        bytes.append(low);
        if (high == 0) break;
        bytes.append(high);
    }
    return from_cp1252(bytes);
}

QString unpack_text(const QVector<uint16_t>& regs) {
    return unpack_text(regs.constData(), int(regs.size()));
}

bool is_glyphless_byte(QChar c) {
    const char16_t u = c.unicode();
    return u >= 0x80 && u < 0xA0 && kHigh[u - 0x80] == 0;
}

QString visible_text(const QString& text) {
    QString out;
    for (QChar c : text) {
        if (is_glyphless_byte(c))
            out += QStringLiteral("\\x%1").arg(uint(c.unicode()), 2, 16, QChar(u'0'));
        else
            out += c;
    }
    return out;
}

QString without_zero_bytes(const QString& text) {
    QString out = text;
    out.remove(QChar(u'\0'));
    return out;
}

} // namespace mixora
