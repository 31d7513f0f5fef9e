/*
 * Converts between RTU frames and Modbus TCP messages at a gateway link. mbap_from_rtu drops the
 * address byte and the CRC and puts a seven-byte header in front. rtu_from_pdu adds an address and
 * a CRC to a PDU. take_mbap_messages cuts whole messages off a receive buffer and keeps a partial
 * tail for the bytes still to come.
 */
#include "mbap.h"

#include "modbus_crc.h"

namespace mixora {
namespace {
void append_u16(QByteArray& out, uint16_t v) {
    out.append(char(v >> 8));
    out.append(char(v & 0xFF));
}
uint16_t u16_at(const QByteArray& b, int i) {
    return uint16_t((uint8_t(b.at(i)) << 8) | uint8_t(b.at(i + 1)));
}
} // namespace

QByteArray mbap_from_rtu(const QByteArray& rtu_frame, uint16_t transaction, uint8_t unit) {
    // The PDU is what lies between the address byte and the two CRC bytes, so an 8-byte read
    // request gives a 5-byte PDU.
    const QByteArray pdu = rtu_frame.mid(1, rtu_frame.size() - 3);
    QByteArray out;
    out.reserve(kMbapHeaderSize + pdu.size());
    append_u16(out, transaction);
    append_u16(out, 0);
    // The length field counts the unit byte as well as the PDU: a 5-byte PDU gives 6.
    append_u16(out, uint16_t(pdu.size() + 1));
    out.append(char(unit));
    out.append(pdu);
    return out;
}

QByteArray rtu_from_pdu(uint8_t address, const QByteArray& pdu) {
    QByteArray frame;
    frame.reserve(pdu.size() + 3);
    frame.append(char(address));
    frame.append(pdu);
    append_crc(frame);
    return frame;
}

QList<MbapMessage> take_mbap_messages(QByteArray& stream, bool* garbage) {
    QList<MbapMessage> messages;
    if (garbage) *garbage = false;
    while (stream.size() >= kMbapHeaderSize) {
        const int length = u16_at(stream, 4); // unit identifier and PDU
        // The length covers the unit byte and at least a function byte, so it is 2 or more, and at
        // most kMaxPduSize + 1 = 254.
        if (u16_at(stream, 2) != 0 || length < 2 || length > kMaxPduSize + 1) {
            stream.clear();
            if (garbage) *garbage = true;
            break;
        }
        // Six header bytes come before the span the length counts: a length of 6 makes a 12-byte
        // message.
        const int size = 6 + length;
        if (stream.size() < size) break;
        MbapMessage m;
        m.transaction = u16_at(stream, 0);
        m.unit = uint8_t(stream.at(6));
        // The PDU starts after the unit byte at offset 7 and has length - 1 bytes.
        m.pdu = stream.mid(kMbapHeaderSize, size - kMbapHeaderSize);
        messages.append(m);
        stream.remove(0, size);
    }
    return messages;
}

} // namespace mixora
