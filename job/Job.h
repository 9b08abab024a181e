#pragma once

#include <string>
#include <vector>

namespace qvr {

// One fixture of a station: its name on the tile and the port it is wired to.
struct JobSlot {
  std::string name;
  std::string port;  // a device path, COMn, tcp://, socket://, rfc2217:// or usb:SERIAL

  bool operator==(const JobSlot&) const = default;
};

// What a station programs, into which fixtures, and where the receipts go:
// the settings of a *.qvrjob file (docs/station.md). Its paths are absolute
// once read; the file holds them relative to its own folder.
struct Job {
  std::string name;
  std::string program;
  std::string kernel;
  std::string log;
  std::vector<JobSlot> slots;

  bool operator==(const Job&) const = default;
};

inline constexpr char JobFileSuffix[] = ".qvrjob";

}  // namespace qvr
