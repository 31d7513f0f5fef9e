#pragma once
// Modbus TCP framing: the MBAP header (transaction identifier, protocol 0, length, unit
// identifier) before the PDU, no address byte and no CRC. The link speaks RTU frames; these turn
// one into the other at the gateway's edge (the link's side and the simulated gateway's).

#include <QByteArray>
#include <QList>
#include <cstdint>

namespace mixora {

inline constexpr int kMbapHeaderSize = 7; // transaction 2, protocol 2, length 2, unit 1
inline constexpr int kMaxPduSize = 253;

// One Modbus TCP message: its header's transaction and unit, and its PDU (function and data).
struct MbapMessage {
    uint16_t transaction = 0;
    uint8_t unit = 0;
    QByteArray pdu;
};

// The Modbus TCP message for an RTU frame: the address and the CRC are left out.
QByteArray mbap_from_rtu(const QByteArray& rtu_frame, uint16_t transaction, uint8_t unit);
// The RTU frame of a PDU: `address`, the PDU and its CRC.
QByteArray rtu_from_pdu(uint8_t address, const QByteArray& pdu);

// Takes the whole messages from the front of `stream`; a partial one stays for the bytes to come.
// A header no Modbus TCP peer sends (protocol not 0, a length out of range) means the stream is
// out of step: it is emptied and `garbage` set.
QList<MbapMessage> take_mbap_messages(QByteArray& stream, bool* garbage = nullptr);

} // namespace mixora
