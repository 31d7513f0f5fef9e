/*
 * Computes the Modbus RTU CRC-16 bit by bit and uses it to seal frames and to check them. The last
 * two bytes of a frame hold the CRC, low byte first.
 */
#include "modbus_crc.h"

namespace mixora {

uint16_t modbus_crc(const char* data, qsizetype size) {
    uint16_t crc = 0xFFFF;
    for (qsizetype i = 0; i < size; ++i) {
        crc ^= static_cast<uint8_t>(data[i]);
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
}

void append_crc(QByteArray& frame) {
    const uint16_t crc = modbus_crc(frame);
    frame.append(char(crc & 0xFF));
    frame.append(char(crc >> 8));
}

bool crc_ok(const QByteArray& frame) {
    // A frame must carry at least one byte besides the two CRC bytes.
    if (frame.size() < 3) return false;
    const uint16_t crc = modbus_crc(frame.constData(), frame.size() - 2);
    const auto lo = static_cast<uint8_t>(frame.at(frame.size() - 2));
    const auto hi = static_cast<uint8_t>(frame.at(frame.size() - 1));
    return crc == (lo | (hi << 8));
}

} // namespace mixora
