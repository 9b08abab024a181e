#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "ports/AdapterLatency.h"
#include "ports/PortInfo.h"

namespace qvr::cli {

// A serial port of this machine, the COMn names that stand for it, and a
// USB adapter's latency timer where its driver has one.
struct ListedPort {
  PortDescription port;
  std::vector<std::string> comNames;
  std::optional<AdapterLatency> latency;
};

// The ports the system enumerates, and any other device that COM1..COM4
// stand for and that exists (a device named by QVR_COMn). A COMn whose
// device does not exist is no port and is left out.
std::vector<ListedPort> ListedPorts();

// One aligned line a port, under a heading, with a LATENCY column when an
// adapter has a timer, and then how to lower each timer above 1 ms; a line
// saying so when there are no ports.
void PrintPortTable(const std::vector<ListedPort>& ports, std::ostream& out);

}  // namespace qvr::cli
