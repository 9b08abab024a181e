#pragma once

#include <string>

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

}  // namespace qvr
