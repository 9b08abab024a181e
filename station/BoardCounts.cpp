/*
 * Tallies board results into passed, failed and interrupted, and turns passed plus failed into
 * boards per hour.
 */
#include "station/BoardCounts.h"

namespace qvr::station {

void BoardCounts::Add(std::optional<ProgramResult> result) {
  if (result == ProgramResult::Programmed) {
    ++passed;
  } else if (result == ProgramResult::Interrupted) {
    ++interrupted;
  } else {
    ++failed;
  }
}

std::optional<double> BoardCounts::PerHour(double runningSeconds) const {
  const int boards = passed + failed;
  if (boards == 0 || runningSeconds <= 0) return std::nullopt;
  // For example, 30 boards over 1800 s give 60.0.
  return boards * 3600.0 / runningSeconds;
}

}  // namespace qvr::station
