#pragma once

#include <memory>
#include <string>

#include "NetworkAddress.h"
#include "PortBackend.h"
#include "PortError.h"
#include "PortNames.h"
#include "TcpConnection.h"

namespace qvr {

// Runs `action` on a network port's connection; a failure of the connection
// becomes a PortError naming the port and what the tool was doing.
template <typename Action>
auto ReportAsPortError(const std::string& portName, const char* what, Action action) -> decltype(action()) {
  try {
    return action();
  } catch (const ConnectionError& error) {
    throw PortError(DescribePort(portName) + ": " + what + ": " + error.what());
  }
}

// Connects a network port of type `Port`; a connection that cannot be made
// gives null, with `error` naming the port and the reason.
template <typename Port>
std::unique_ptr<PortBackend> OpenConnectedPort(const std::string& portName, const NetworkAddress& address,
                                               std::string& error) {
  try {
    return std::make_unique<Port>(portName, address);
  } catch (const ConnectionError& failure) {
    error = DescribePort(portName) + ": " + failure.what();
    return nullptr;
  }
}

}  // namespace qvr
