#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace qvr {

// Why a serial port could not be opened, said so that the user knows what to
// do. `port` is the port as the user named it, `device` the device file
// behind it with every symlink resolved.

// A process that has the device.
struct PortHolder {
  pid_t pid = 0;
  std::string name;
};

// The process holding `device`: the one named in its lock file ("LCK..ttyUSB0"
// in /var/lock and the other usual places), else the one holding a flock on
// it, else another process that has it open. Nothing when none can be seen.
std::optional<PortHolder> FindPortHolder(const std::string& device);

// "PORT is in use by process N (NAME)", or "PORT is in use" when the holder is unknown.
std::string PortInUseMessage(const std::string& port, const std::string& device);

// True when this process may not read and write `device`.
bool AccessDenied(const std::string& device);

// "PORT: Permission denied", with the device's group and how to join it when
// this user is not in it.
std::string PermissionDeniedMessage(const std::string& port, const std::string& device);

}  // namespace qvr
