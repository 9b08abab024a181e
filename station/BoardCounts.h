#pragma once

#include <optional>

#include "download/Downloader.h"

namespace qvr::station {

// What the boards of a slot, or of the whole station, came to.
struct BoardCounts {
  int passed = 0;
  int failed = 0;
  int interrupted = 0;  // cut short by Stop: neither passed nor failed

  // A board with no result never began (it got no serial number): a failure.
  void Add(std::optional<ProgramResult> result);
  // Boards passed or failed per hour of `runningSeconds`; nothing before the first.
  std::optional<double> PerHour(double runningSeconds) const;
};

}  // namespace qvr::station
