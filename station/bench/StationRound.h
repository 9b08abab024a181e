#pragma once

#include <cstddef>
#include <vector>

namespace qvr::bench {

// One board into each of `slots` simulated devices at once, by qvr-station's
// window, on lines paced at 9600 baud.
struct StationRound {
  std::vector<double> seconds;  // of each slot's board, from its probe to its end record
  double windowCpuSeconds = 0;  // of the window's own thread, while the boards were programmed
  double wallSeconds = 0;
};

StationRound RunStationRound(std::size_t slots, std::size_t records);

}  // namespace qvr::bench
