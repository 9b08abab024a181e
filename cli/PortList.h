#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "ports/PortInfo.h"

namespace qvr::cli {

// A serial port of this machine and the COMn names that stand for it.
struct ListedPort {
  PortDescription port;
  std::vector<std::string> comNames;
};

// The ports the system enumerates, and any other device that COM1..COM4
// stand for and that exists (a device named by QVR_COMn). A COMn whose
// device does not exist is no port and is left out.
std::vector<ListedPort> ListedPorts();

// One aligned line a port, under a heading; a line saying so when there are none.
void PrintPortTable(const std::vector<ListedPort>& ports, std::ostream& out);

}  // namespace qvr::cli
