#pragma once

#include <optional>
#include <string>

namespace qvr {

// What tells one serial device from another, whatever name it goes by (a
// symlink and its target are one device); nothing when `device` names no
// serial device of this machine.
std::optional<std::string> SerialDeviceIdentity(const std::string& device);

}  // namespace qvr
