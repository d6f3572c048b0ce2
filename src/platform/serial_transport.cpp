#include "platform/serial_transport.h"

namespace vornik {

namespace {

TLinkError OpenError(QSerialPort::SerialPortError error) {
    switch (error) {
        case QSerialPort::DeviceNotFoundError:
            return TLinkError::NotFound;
        case QSerialPort::PermissionError:
            return TLinkError::PermissionDenied;
        case QSerialPort::UnsupportedOperationError:
            return TLinkError::NotSerial;
        default:
            return TLinkError::Other;
    }
}

}  // namespace

TSerialTransport::TSerialTransport(QObject* parent) : QObject(parent) {
    connect(&port_, &QSerialPort::readyRead, this, &TSerialTransport::OnReadyRead);
    connect(&port_, &QSerialPort::errorOccurred, this, &TSerialTransport::OnError);
}

TSerialTransport::~TSerialTransport() {
    events_ = nullptr;
    Close();
}

TLinkError TSerialTransport::Open(const TSerialSettings& settings) {
    Close();
    port_.setPortName(QString::fromStdString(settings.port));
    opening_ = true;
    const bool opened = port_.open(QIODevice::ReadWrite);
    const QSerialPort::SerialPortError openError = port_.error();
    if (!opened) {
        opening_ = false;
        port_.clearError();
        return OpenError(openError);
    }
    const bool configured = port_.setBaudRate(settings.baud) && port_.setDataBits(QSerialPort::Data8) &&
                            port_.setParity(QSerialPort::NoParity) &&
                            port_.setStopBits(QSerialPort::OneStop) &&
                            port_.setFlowControl(QSerialPort::NoFlowControl);
    // Modem lines are best effort: a pseudo-terminal has none, and refusing
    // them must not refuse the port.
    port_.setDataTerminalReady(false);
    port_.setRequestToSend(false);
    port_.clearError();
    opening_ = false;
    if (!configured) {
        port_.close();
        return TLinkError::BadSettings;
    }
    return TLinkError::None;
}

void TSerialTransport::Close() {
    if (port_.isOpen()) port_.close();
    port_.clearError();
}

bool TSerialTransport::IsOpen() const {
    return port_.isOpen();
}

bool TSerialTransport::Write(std::string_view bytes) {
    if (!port_.isOpen()) return false;
    const bool queued =
        port_.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
    // Hand the bytes to the device now rather than on the next turn of the
    // event loop: the controller is waiting for this line.
    // A failure found here closes the port and reports it at once.
    port_.flush();
    return queued && port_.isOpen();
}

void TSerialTransport::OnReadyRead() {
    const QByteArray data = port_.readAll();
    if (!data.isEmpty() && events_) events_->OnReceived(std::string_view(data.constData(), data.size()));
}

void TSerialTransport::OnError(QSerialPort::SerialPortError error) {
    // Errors while opening are read from port_.error() by Open itself.
    if (opening_ || error == QSerialPort::NoError || error == QSerialPort::TimeoutError) return;
    if (!port_.isOpen()) return;
    // After the device goes away QSerialPort repeats the error without end
    // and keeps the event loop busy; only closing the port stops it. Its
    // error text is a stale errno, so only the code is used.
    port_.close();
    port_.clearError();
    if (events_) events_->OnLost(TLinkError::Lost);
}

}  // namespace vornik
