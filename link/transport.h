#pragma once
// How the link's frames reach the instrument. The link speaks Modbus RTU frames (address,
// function and data, CRC) whatever the way: a serial line carries them as they are, a transparent
// gateway carries them unchanged over TCP, and a Modbus TCP gateway gets them rewritten with an
// MBAP header and gives its replies back in RTU form. The transaction, the transmitter and the
// reply handler are the same for all three.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>

namespace mixora {

class Transport : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Opens the port or connects; false with error() saying why.
    virtual bool open() = 0;
    virtual void close() = 0;
    virtual bool is_open() const = 0;
    // Sends one request frame. `request` is the same for every repetition of one request and
    // changes from one request to the next.
    virtual void send(const QByteArray& frame, uint16_t request) = 0;
    // The reply bytes received since the last call, in RTU form.
    virtual QByteArray take() = 0;
    // True: replies arrive over a stream and are complete by their length, never by a quiet line.
    virtual bool by_length() const = 0;

    QString error() const { return error_; }
    // The last opening failed because another program holds the port.
    bool in_use() const { return in_use_; }

signals:
    void received();
    // The device went away or the far end closed the connection; the transport is closed.
    void lost();

protected:
    QString error_;
    bool in_use_ = false;
};

} // namespace mixora
