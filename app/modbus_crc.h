#pragma once
// The Modbus RTU CRC-16, shared by the program and the simulated instrument.

#include <QByteArray>
#include <cstdint>

namespace mixora {

// Initial 0xFFFF, reflected polynomial 0xA001.
uint16_t modbus_crc(const char* data, qsizetype size);
inline uint16_t modbus_crc(const QByteArray& bytes) { return modbus_crc(bytes.constData(), bytes.size()); }
// Appends the CRC of `frame`, low byte first.
void append_crc(QByteArray& frame);
// True when the last two bytes are the CRC of the others.
bool crc_ok(const QByteArray& frame);

} // namespace mixora
