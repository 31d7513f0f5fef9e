#pragma once
// A serial line at 115200 8N1, no flow control, DTR and RTS inactive. A reply is gathered by the
// link until the line goes quiet.

#include "transport.h"

class QSerialPort;

namespace mixora {

class SerialTransport : public Transport {
    Q_OBJECT
public:
    // `location`: a device name or path.
    explicit SerialTransport(const QString& location, QObject* parent = nullptr);

    bool open() override;
    void close() override;
    bool is_open() const override;
    void send(const QByteArray& frame, uint16_t request) override;
    QByteArray take() override;
    bool by_length() const override { return false; }

private:
    QString location_;
    QSerialPort* port_;
};

} // namespace mixora
