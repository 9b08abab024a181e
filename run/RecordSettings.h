#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "images/SerialNumber.h"

namespace qvr::run {

// What a run asks of the record: where it is, what this station is called
// in it, and the serial numbers of its boards.
struct RecordSettings {
  std::string target;                 // an SQLite file or a postgresql:// URL; empty: no record
  std::string station;                // this station's name in the record; empty: the host name
  std::string spool;                  // receipts kept while the record cannot be reached; empty: the default
  std::optional<SerialPlace> serial;  // where each board's serial number goes
  std::int64_t serialStart = 1;       // the first number of a new series
  bool serialOverwrite = false;       // the number may replace the program's own data
  // A station's board waits while no number can be had, until the record
  // answers; elsewhere it is not started.
  bool waitForNumber = false;
};

}  // namespace qvr::run
