#pragma once
// The GRBL link's transport on QSerialPort: any device path (USB adapters,
// on-board ports, pseudo-terminals), 8N1, no flow control, DTR and RTS
// dropped as soon as the port is open (QSerialPort cannot set them before).
// A port that fails while open (cable pulled) is closed at once and reported
// to the link as lost.
#include <QObject>
#include <QSerialPort>

#include "machine/grbl_transport.h"

namespace vornik {

class TSerialTransport final : public QObject, public IGrblTransport {
    Q_OBJECT
public:
    explicit TSerialTransport(QObject* parent = nullptr);
    ~TSerialTransport() override;

    void SetEvents(ITransportEvents* events) override { events_ = events; }
    TLinkError Open(const TSerialSettings& settings) override;
    void Close() override;
    bool IsOpen() const override;
    bool Write(std::string_view bytes) override;

private:
    void OnReadyRead();
    void OnError(QSerialPort::SerialPortError error);

    QSerialPort port_;
    ITransportEvents* events_ = nullptr;
    bool opening_ = false;
};

}  // namespace vornik
