/*
 * Turns a link error and a port name into a one-line message. Each specific error has its own
 * wording. Other breaks out of the switch to the generic "cannot open port" text, which any
 * unlisted value also reaches, and None gives an empty string.
 */
#include "machine/grbl_transport.h"

namespace vornik {

std::string LinkErrorText(TLinkError error, std::string_view port) {
    const std::string name(port);
    switch (error) {
        case TLinkError::None:
            return {};
        case TLinkError::NotFound:
            return "cannot open port " + name + ": no such device";
        case TLinkError::PermissionDenied:
            return "cannot open port " + name + ": permission denied, or the port is in use";
        case TLinkError::NotSerial:
            return "cannot open port " + name + ": not a serial port";
        case TLinkError::BadSettings:
            return "cannot open port " + name + ": the device refused the port settings";
        case TLinkError::Lost:
            return "port " + name + " was lost (device removed or cable pulled)";
        case TLinkError::Other:
            break;
    }
    return "cannot open port " + name;
}

}  // namespace vornik
