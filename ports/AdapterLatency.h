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
  std::string timerFile;  // where the driver exposes the timer
};

// The latency timer of the tty device `device` (its device number), read
// from the driver's sysfs attribute under `sysfsRoot`; nothing when the
// driver has none.
std::optional<AdapterLatency> ReadAdapterLatency(const std::string& port, dev_t device,
                                                 const std::string& sysfsRoot);

// The sysfs tree of this machine: /sys, or QVR_SYSFS_ROOT when set (tests
// give a tree of their own).
std::string SysfsRoot();

}  // namespace qvr
