#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace qvr {

// A process that has a serial device and keeps others out of it.
struct PortHolder {
  pid_t pid = 0;
  std::string name;
};

// The process holding `device` (a device path with every symlink resolved):
// the one named in its lock file ("LCK..ttyUSB0" in /var/lock and the other
// usual places), else the one holding a flock on it, else another process
// that has it open. Nothing when none can be seen.
std::optional<PortHolder> FindPortHolder(const std::string& device);

// "PORT is in use by process N (NAME)", or "PORT is in use" when the holder
// is unknown; `port` is the port as the user named it.
std::string PortInUseMessage(const std::string& port, const std::string& device);

}  // namespace qvr
