#include "tcp_transport.h"

#include "event_log.h"
#include "mbap.h"
#include "modbus_frame.h"

#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>

namespace mixora {

TcpTransport::TcpTransport(const NetworkPort& port, int connect_ms, QObject* parent)
    : Transport(parent), port_(port), connect_ms_(connect_ms), socket_(new QTcpSocket(this)) {
    connect(socket_, &QTcpSocket::readyRead, this, &Transport::received);
    // The far end closed the connection, or it broke: lost like an adapter pulled out.
    connect(socket_, &QTcpSocket::disconnected, this, [this] {
        if (!open_) return;
        open_ = false;
        emit lost();
    });
}

bool TcpTransport::open() {
    close();
    stream_.clear();
    // The window stays alive while the gateway is reached; the link counts as busy meanwhile.
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    const auto c1 = connect(socket_, &QTcpSocket::connected, &loop, &QEventLoop::quit);
    const auto c2 = connect(socket_, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
    socket_->connectToHost(port_.host, port_.port);
    if (socket_->state() != QAbstractSocket::ConnectedState &&
        socket_->state() != QAbstractSocket::UnconnectedState) {
        limit.start(connect_ms_);
        loop.exec();
    }
    disconnect(c1);
    disconnect(c2);
    if (socket_->state() != QAbstractSocket::ConnectedState) {
        error_ = socket_->error() == QAbstractSocket::UnknownSocketError
                     ? QStringLiteral("no connection within %1 ms").arg(connect_ms_)
                     : socket_->errorString();
        socket_->abort();
        return false;
    }
    // Requests are small and each waits for its reply: they go out at once, not gathered.
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    open_ = true;
    error_.clear();
    return true;
}

void TcpTransport::close() {
    open_ = false;
    socket_->abort();
}

bool TcpTransport::is_open() const {
    return open_;
}

void TcpTransport::send(const QByteArray& frame, uint16_t request) {
    if (port_.kind == NetworkPort::Kind::ModbusTcp) {
        transaction_ = request;
        socket_->write(mbap_from_rtu(frame, request, port_.unit));
    } else {
        socket_->write(frame);
    }
    socket_->flush();
}

QByteArray TcpTransport::take() {
    const QByteArray bytes = socket_->readAll();
    if (port_.kind == NetworkPort::Kind::RtuOverTcp) return bytes;
    stream_.append(bytes);
    bool garbage = false;
    QByteArray replies;
    for (const MbapMessage& m : take_mbap_messages(stream_, &garbage)) {
        // A reply to an earlier request (one that came after its caller gave up) or from another
        // unit is not this request's answer; the repetitions of one request share its identifier.
        if (m.transaction != transaction_ || m.unit != port_.unit) {
            Log(QStringLiteral("Modbus TCP: risposta scartata (transazione %1, unità %2)")
                    .arg(m.transaction)
                    .arg(m.unit));
            continue;
        }
        replies.append(rtu_from_pdu(kSlaveAddress, m.pdu));
    }
    if (garbage) Log(QStringLiteral("Modbus TCP: byte non validi scartati"));
    return replies;
}

} // namespace mixora
