#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace qvr {

// A USB serial adapter holds what it receives for up to its latency timer
// before passing it to the PC (16 ms by default for FTDI chips). Every reply
// of the device waits that long, and the download waits for a reply after
// each kernel byte and each record.
struct AdapterLatency {
  std::string port;  // as the user named it
  int timerMs = 0;
  std::string timerFile;  // where the driver keeps the timer: a sysfs file, or a registry key on Windows
};

// The latency timer of the serial device `device` ("/dev/ttyUSB0", "COM3"),
// named `port` in what is said of it; nothing for a device whose driver has
// none, or that is not there.
std::optional<AdapterLatency> DeviceLatency(const std::string& port, const std::string& device);

// How the user sets the timer to 1 ms, as a phrase for the advice.
std::string LowerTimerAdvice(const AdapterLatency& latency);

#ifdef _WIN32
// The latency timer of the port `comName` ("COM3"), from the registry where
// the FTDI driver keeps it; nothing for a port of another driver.
std::optional<AdapterLatency> ReadAdapterLatency(const std::string& port, const std::string& comName);
#else
// The latency timer of the tty device `device` (its device number), read
// from the driver's sysfs attribute under `sysfsRoot`; nothing when the
// driver has none.
std::optional<AdapterLatency> ReadAdapterLatency(const std::string& port, dev_t device,
                                                 const std::string& sysfsRoot);

// The sysfs tree of this machine: /sys, or QVR_SYSFS_ROOT when set (tests
// give a tree of their own).
std::string SysfsRoot();
#endif

}  // namespace qvr
