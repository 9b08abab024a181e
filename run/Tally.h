#pragma once

#include <string>
#include <vector>

#include "run/Outcome.h"

namespace qvr::run {

// How the devices of several ports, or the boards of a station, came out.
struct Tally {
  int programmed = 0;
  int failed = 0;
  int interrupted = 0;
  double seconds = 0;  // of all boards together
  std::vector<const Outcome*> failures;

  int Boards() const;
  // Rounded to a tenth.
  double SecondsPerBoard() const;
};

Tally Count(const std::vector<Outcome>& outcomes);

// "2 of 3 devices programmed; failed: COM2: Programming error"
std::string TallyLine(const Tally& tally);
// "COM1: 5 boards, 4 programmed, 1 failed, 12.3 s per board"
std::string StationLine(const std::string& port, const Tally& tally);

}  // namespace qvr::run
