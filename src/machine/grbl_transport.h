#pragma once
// The seams between the GRBL link and the outside world: the serial port it
// writes to and hears from, and the repeating timer that drives the status
// poll. The desktop program and vornik-cli provide them on QSerialPort and
// QTimer; tests provide fakes. Everything here runs on one thread: the
// transport delivers its events on the thread that owns the link.
#include <string>
#include <string_view>

namespace vornik {

struct TSerialSettings {
    std::string port;  // device path, e.g. "/dev/ttyUSB0" or a pseudo-terminal
    int baud = 115200;
};

// Why a port could not be opened or was lost. Each maps to one message of our
// own (LinkErrorText), never to the platform's error text, which can be stale.
enum class TLinkError {
    None,
    NotFound,          // no device at that path
    PermissionDenied,  // no access, or the port is in use by another program
    NotSerial,         // the path is not a serial device
    BadSettings,       // the device refused the baud rate or framing
    Lost,              // the device failed or vanished while open (cable pulled)
    Other,
};

// A one-line English text for the error, naming the port.
std::string LinkErrorText(TLinkError error, std::string_view port);

// What a transport tells its owner.
class ITransportEvents {
public:
    virtual ~ITransportEvents() = default;
    // Characters received from the controller, in the order they came; a
    // chunk may end anywhere, even inside a line.
    virtual void OnReceived(std::string_view chunk) = 0;
    // The port failed while open. The transport has already closed it and
    // will report nothing more until it is opened again.
    virtual void OnLost(TLinkError error) = 0;
};

class IGrblTransport {
public:
    virtual ~IGrblTransport() = default;
    virtual void SetEvents(ITransportEvents* events) = 0;
    // Opens the port with 8 data bits, no parity, one stop bit, no flow
    // control and DTR/RTS inactive. Returns TLinkError::None on success.
    virtual TLinkError Open(const TSerialSettings& settings) = 0;
    // Closes the port; closing a closed port does nothing.
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // Queues bytes for sending; false when the port is not open.
    virtual bool Write(std::string_view bytes) = 0;
};

// A repeating timer. The owner calls the link's Tick() on every expiry.
class ITicker {
public:
    virtual ~ITicker() = default;
    virtual void Start(int intervalMs) = 0;
    virtual void Stop() = 0;
};

}  // namespace vornik
