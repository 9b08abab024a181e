#include <sys/stat.h>

#include "ports/DeviceIdentity.h"

namespace qvr {

// A character device's number, after symlinks.
std::optional<std::string> SerialDeviceIdentity(const std::string& device) {
  struct stat node {};
  if (::stat(device.c_str(), &node) != 0 || !S_ISCHR(node.st_mode)) return std::nullopt;
  return std::to_string(node.st_rdev);
}

}  // namespace qvr
