#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qvr {

// How the fixtures stand on the bench, as rows and columns of tiles.
struct JobLayout {
  int rows = 0;
  int columns = 0;

  bool operator==(const JobLayout&) const = default;
};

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
  // The line: how the tiles stand, where failed boards go, the order the
  // boards are for, and what a fixture that keeps failing calls for.
  std::optional<JobLayout> layout;  // none: the tiles follow the window's shape
  std::string reject;               // the reject tray's name; empty: "reject tray"
  std::string lot;                  // the order the boards count toward; empty: none
  std::optional<int> quantity;      // good boards the lot needs; none: no end
  std::optional<int> alarmAfter;    // failures in a row that stop a fixture; none: never
  bool locked = false;              // Open and Change job ask the line engineer's PIN
  bool scan = false;                // each board's label is scanned before it starts

  bool operator==(const Job&) const = default;
};

inline constexpr char JobFileSuffix[] = ".qvrjob";

}  // namespace qvr
