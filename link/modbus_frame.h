#pragma once
// Modbus RTU frames as the program sends them: slave 1, functions 3 and 16, CRC-16 low byte first.

#include "modbus_crc.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace mixora {

inline constexpr uint8_t kSlaveAddress = 1;
inline constexpr uint8_t kReadHolding = 3;
inline constexpr uint8_t kWriteMultiple = 16;
inline constexpr uint8_t kExceptionBit = 0x80;

// Function 3: read `count` registers from `start`.
QByteArray read_frame(uint16_t start, uint8_t count);
// Function 16: write `count` registers from `start`; `data` holds 2 × count bytes, high byte first.
QByteArray write_frame(uint16_t start, uint8_t count, const QByteArray& data);

// Each byte as a space and two upper-case hexadecimal digits: " 01 03 FF".
QString strtohex(const QByteArray& bytes);

// Register values as the big-endian bytes of a request or reply, and back.
QByteArray registers_to_bytes(const uint16_t* values, int count);
uint16_t register_at(const QByteArray& data, int index);

} // namespace mixora
