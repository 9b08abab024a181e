#pragma once

#include <memory>
#include <string>

#include "NetworkAddress.h"
#include "PortBackend.h"

namespace qvr {

// Opens a port on a serial device server at `address`: a raw TCP connection
// to a line the server already runs at 9600 8N1, or a Telnet connection that
// sets the line up through the COM port option. On failure returns null and
// says why in `error`, naming the port.
std::unique_ptr<PortBackend> OpenTcpPort(const std::string& portName, const NetworkAddress& address,
                                         std::string& error);
std::unique_ptr<PortBackend> OpenRfc2217Port(const std::string& portName, const NetworkAddress& address,
                                             std::string& error);

}  // namespace qvr
