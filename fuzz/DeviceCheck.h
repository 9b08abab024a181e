#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qvr::fuzz {

// How the host reaches the device's pseudo-terminal.
enum class DeviceRoute {
  Serial,  // opens the pseudo-terminal itself
  Tcp,     // through a port on the network (tcp://), bridged to the pseudo-terminal
};

// Programs a device that plays the script decoded from `input` (see
// DecodeDeviceScript) through a real pseudo-terminal, and returns every
// promise of the programming sequence that the run breaks; empty when all
// hold. Needs a QCoreApplication.
std::vector<std::string> CheckDeviceSession(std::span<const std::uint8_t> input,
                                            DeviceRoute route = DeviceRoute::Serial);

}  // namespace qvr::fuzz
