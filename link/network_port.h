#pragma once
// Instruments behind Ethernet–serial gateways: a port named tcp://HOST:PORT carries the RTU frames
// unchanged over a TCP connection (a transparent gateway); mbtcp://HOST:PORT[/UNIT] speaks Modbus
// TCP to a gateway that translates, unit identifier 1 unless given.

#include <QString>
#include <cstdint>
#include <optional>

namespace mixora {

inline constexpr const char* kTcpScheme = "tcp://";
inline constexpr const char* kModbusTcpScheme = "mbtcp://";
inline constexpr uint8_t kDefaultUnit = 1;

struct NetworkPort {
    enum class Kind { RtuOverTcp, ModbusTcp };
    Kind kind = Kind::RtuOverTcp;
    QString host;
    uint16_t port = 0;
    uint8_t unit = kDefaultUnit; // Modbus TCP only
};

// The name begins with tcp:// or mbtcp://: it is meant as a network port, well formed or not.
bool is_network_port(const QString& name);
// The parts of a network port's name; nullopt with `why` (the message for the user) when it is
// not well formed.
std::optional<NetworkPort> parse_network_port(const QString& name, QString* why = nullptr);

} // namespace mixora
