#pragma once
// A TCP connection to a gateway: RTU frames carried unchanged (tcp://), or Modbus TCP (mbtcp://),
// where each request carries its own transaction identifier and a reply is taken only for the
// request it names and from the unit asked. Either way a reply is complete by its length.

#include "network_port.h"
#include "transport.h"

class QTcpSocket;

namespace mixora {

class TcpTransport : public Transport {
    Q_OBJECT
public:
    // `connect_ms`: how long a connection may take to be accepted.
    TcpTransport(const NetworkPort& port, int connect_ms, QObject* parent = nullptr);

    bool open() override;
    void close() override;
    bool is_open() const override;
    void send(const QByteArray& frame, uint16_t request) override;
    QByteArray take() override;
    bool by_length() const override { return true; }

private:
    NetworkPort port_;
    int connect_ms_;
    QTcpSocket* socket_;
    bool open_ = false;
    QByteArray stream_;        // Modbus TCP bytes not yet a whole message
    uint16_t transaction_ = 0; // the request a Modbus TCP reply must name
};

} // namespace mixora
