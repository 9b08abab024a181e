/*
 * Finds a USB serial adapter's latency timer through sysfs on Linux. DeviceLatency stats the
 * device for its number, ReadAdapterLatency reads the driver's latency_timer attribute under
 * dev/char and names the file to change, and LowerTimerAdvice turns that name into a command.
 */
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ports/AdapterLatency.h"

namespace qvr {

std::optional<AdapterLatency> ReadAdapterLatency(const std::string& port, dev_t device,
                                                 const std::string& sysfsRoot) {
  // Device 188:0 gives ROOT/dev/char/188:0, a link into the device's sysfs directory.
  const std::filesystem::path node =
      sysfsRoot + "/dev/char/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
  std::ifstream in(node / "device" / "latency_timer");
  int timerMs = 0;
  if (!(in >> timerMs)) return std::nullopt;
  // The link names the tty ("ttyUSB0"), whose class path is the one people know.
  std::error_code error;
  const std::string tty = std::filesystem::read_symlink(node, error).filename().string();
  // When the link cannot be read, the advice names the dev/char path itself, which reaches the
  // same file through the link.
  const std::string timerFile = error || tty.empty()
                                    ? (node / "device" / "latency_timer").string()
                                    : sysfsRoot + "/class/tty/" + tty + "/device/latency_timer";
  return AdapterLatency{port, timerMs, timerFile};
}

std::optional<AdapterLatency> DeviceLatency(const std::string& port, const std::string& device) {
  struct stat node {};
  // stat follows symlinks, so a link to the tty works; anything that is not a character device has
  // no timer.
  if (::stat(device.c_str(), &node) != 0 || !S_ISCHR(node.st_mode)) return std::nullopt;
  return ReadAdapterLatency(port, node.st_rdev, SysfsRoot());
}

std::string LowerTimerAdvice(const AdapterLatency& latency) {
  return "echo 1 | sudo tee " + latency.timerFile +
         ", or install the udev rule for USB serial adapters that comes with the package";
}

std::string SysfsRoot() {
  const char* root = std::getenv("QVR_SYSFS_ROOT");
  // An empty QVR_SYSFS_ROOT counts as unset.
  return root && *root ? root : "/sys";
}

}  // namespace qvr
