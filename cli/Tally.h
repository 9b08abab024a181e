#pragma once

#include <QJsonObject>
#include <string>
#include <vector>

#include "cli/Outcome.h"

namespace qvr::cli {

// How the devices of several ports, or the boards of a station, came out.
struct Tally {
  int programmed = 0;
  int failed = 0;
  int interrupted = 0;
  double seconds = 0;  // of all boards together
  std::vector<const Outcome*> failures;
};

Tally Count(const std::vector<Outcome>& outcomes);

// 0 when every device was programmed, the status of the signal that ended
// the run, or ExitSomeFailed.
int TallyStatus(const Tally& tally, bool interrupted);

// "2 of 3 devices programmed; failed: COM2: Programming error"
std::string TallyLine(const Tally& tally);
// "COM1: 5 boards, 4 programmed, 1 failed, 12.3 s per board"
std::string StationLine(const std::string& port, const Tally& tally);

// The `summary` object of --json.
QJsonObject SummaryObject(const Tally& tally, int status,
                          const std::vector<std::pair<std::string, Tally>>& ports);

}  // namespace qvr::cli
