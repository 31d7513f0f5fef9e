/*
 * Builds the two requests the link sends: a function 3 read and a function 16 write, each to the
 * fixed slave address with its CRC. Also converts register values to and from big-endian bytes,
 * and formats frames as hexadecimal for the log.
 */
#include "modbus_frame.h"

namespace mixora {

namespace {
void append_u16(QByteArray& out, uint16_t v) {
    out.append(char(v >> 8));
    out.append(char(v & 0xFF));
}
} // namespace

QByteArray read_frame(uint16_t start, uint8_t count) {
    QByteArray f;
    f.append(char(kSlaveAddress));
    f.append(char(kReadHolding));
    append_u16(f, start);
    append_u16(f, count);
    append_crc(f);
    return f;
}

QByteArray write_frame(uint16_t start, uint8_t count, const QByteArray& data) {
    QByteArray f;
    f.append(char(kSlaveAddress));
    f.append(char(kWriteMultiple));
    append_u16(f, start);
    append_u16(f, count);
    f.append(char(2 * count));
    QByteArray values = data.left(2 * count);
    // Data shorter than 2 × count is padded with zeros, and longer data is cut, so the byte-count
    // field always matches. For a count of 2 and 3 data bytes, one zero is added.
    values.append(QByteArray(2 * count - values.size(), '\0'));
    f.append(values);
    append_crc(f);
    return f;
}

QString strtohex(const QByteArray& bytes) {
    QString text;
    text.reserve(bytes.size() * 3);
    for (char c : bytes)
        text += QStringLiteral(" %1").arg(static_cast<uint8_t>(c), 2, 16, QLatin1Char('0')).toUpper();
    return text;
}

QByteArray registers_to_bytes(const uint16_t* values, int count) {
    QByteArray out;
    out.reserve(2 * count);
    for (int i = 0; i < count; ++i) append_u16(out, values[i]);
    return out;
}

uint16_t register_at(const QByteArray& data, int index) {
    // An index past the data reads as 0: with 5 data bytes, index 2 gives 0.
    if (2 * index + 1 >= data.size()) return 0;
    return uint16_t((static_cast<uint8_t>(data.at(2 * index)) << 8) | static_cast<uint8_t>(data.at(2 * index + 1)));
}

} // namespace mixora
