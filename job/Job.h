#pragma once

#include <cstdint>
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
  // The record, as qvr-program's --record, --serial, --serial-start,
  // --serial-overwrite and --station take it; none when `record` is empty.
  std::string record;  // an SQLite file (from the job's folder) or postgresql://USER@HOST/DB
  std::string serial;  // "ADDRESS,FORMAT": where each board's serial number goes; empty: none
  std::int64_t serialStart = 1;
  bool serialOverwrite = false;
  std::string station;  // this station's name in the record; empty: the host name

  bool operator==(const Job&) const = default;
};

inline constexpr char JobFileSuffix[] = ".qvrjob";

}  // namespace qvr
