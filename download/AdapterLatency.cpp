/*
 * Finds a USB serial adapter's latency timer through sysfs, by the port's device number, and turns
 * a timer above 1 ms into advice saying how much longer a download may take.
 */
#include "AdapterLatency.h"

#include <sys/sysmacros.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>

#include "Image.h"

namespace qvr {

namespace {

// The two length bytes and the 1024 kernel bytes are each answered.
constexpr std::size_t KernelHandshakes = 2 + KernelSize;

}  // namespace

std::optional<AdapterLatency> ReadAdapterLatency(const std::string& port, dev_t device,
                                                 const std::string& sysfsRoot) {
  // The character device's sysfs node by major and minor number: major 4, minor 64 gives
  // "<root>/dev/char/4:64".
  const std::filesystem::path node =
      sysfsRoot + "/dev/char/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
  std::ifstream in(node / "device" / "latency_timer");
  int timerMs = 0;
  // No readable number means the adapter has no latency timer, and so no notice.
  if (!(in >> timerMs)) return std::nullopt;
  // The link names the tty ("ttyUSB0"), whose class path is the one people know.
  std::error_code error;
  const std::string tty = std::filesystem::read_symlink(node, error).filename().string();
  // When the link cannot be read, the path through dev/char is given instead.
  const std::string timerFile = error || tty.empty()
                                    ? (node / "device" / "latency_timer").string()
                                    : sysfsRoot + "/class/tty/" + tty + "/device/latency_timer";
  return AdapterLatency{port, timerMs, timerFile};
}

std::string SysfsRoot() {
  const char* root = std::getenv("QVR_SYSFS_ROOT");
  // An empty QVR_SYSFS_ROOT counts as unset, which leaves "/sys".
  return root && *root ? root : "/sys";
}

std::string LatencyAdvice(const AdapterLatency& latency, std::size_t dataRecords) {
  // A timer of 1 ms or less adds nothing worth telling; the empty string means no advice.
  if (latency.timerMs <= 1) return "";
  // Each handshake and record may wait up to one timer period: 16 ms with 100 records gives 16 ×
  // (1026 + 100) / 1000 = 18.0 s.
  const double extraSeconds =
      static_cast<double>(latency.timerMs) * static_cast<double>(KernelHandshakes + dataRecords) / 1000;
  std::ostringstream text;
  text << latency.port << ": the USB adapter holds each reply of the device for up to " << latency.timerMs
       << " ms (its latency timer); with " << KernelHandshakes << " kernel handshakes and " << dataRecords
       << " records this download may take up to " << std::fixed << std::setprecision(1) << extraSeconds
       << " s longer. Set the timer to 1 ms: echo 1 | sudo tee " << latency.timerFile
       << ", or install the udev rule for USB serial adapters that comes with the package.";
  return text.str();
}

}  // namespace qvr
