#include "serial_transport.h"

#include "ports.h"
#include "texts.h"

#include <QSerialPort>

namespace mixora {
namespace {
constexpr int kBaudRate = 115200;
} // namespace

SerialTransport::SerialTransport(const QString& location, QObject* parent)
    : Transport(parent), location_(location), port_(new QSerialPort(this)) {
    connect(port_, &QSerialPort::readyRead, this, &Transport::received);
    // Line errors (overrun, parity, framing) are ignored. A device that went away makes every read
    // fail: the port is given up at once instead of spinning on the failures.
    connect(port_, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) {
        if ((error == QSerialPort::ResourceError || error == QSerialPort::ReadError) && port_->isOpen()) {
            close();
            emit lost();
        }
    });
}

bool SerialTransport::open() {
    close();
    port_->setPortName(location_);
    port_->setBaudRate(kBaudRate);
    port_->setDataBits(QSerialPort::Data8);
    port_->setParity(QSerialPort::NoParity);
    port_->setStopBits(QSerialPort::OneStop);
    port_->setFlowControl(QSerialPort::NoFlowControl);
    // Another program (or another Mixora) on the line would answer for this one: the port is
    // taken for this program alone before anything touches the line.
    PortHolder holder;
    PortLock* lock = PortLock::take(location_, port_, &holder);
    in_use_ = !lock;
    if (!lock) {
        error_ = holder.pid > 0 ? text(T_PortaInUsoDa).arg(location_, holder.program).arg(holder.pid)
                                : text(T_PortaInUso).arg(location_);
        return false;
    }
    if (!port_->open(QIODevice::ReadWrite)) {
        delete lock;
        error_ = port_->errorString();
        port_->clearError();
        return false;
    }
    // Not every device has modem lines (a pseudo-terminal has none); failing to drop them is harmless.
    port_->setDataTerminalReady(false);
    port_->setRequestToSend(false);
    port_->clear();
    port_->clearError();
    error_.clear();
    return true;
}

void SerialTransport::close() {
    if (port_->isOpen()) port_->close();
    port_->clearError();
}

bool SerialTransport::is_open() const {
    return port_->isOpen();
}

void SerialTransport::send(const QByteArray& frame, uint16_t) {
    port_->write(frame);
    port_->flush();
}

QByteArray SerialTransport::take() {
    return port_->isOpen() ? port_->readAll() : QByteArray();
}

} // namespace mixora
