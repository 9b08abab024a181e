#pragma once

#include <optional>
#include <string>

#include "job/Job.h"

namespace qvr::run {

// What a line asks of its boards beyond their download: the order they
// count toward and how many good ones it needs, who runs the line, after how
// many failures in a row a fixture is stopped to be looked at, and whether
// each board's label is scanned before it starts.
struct Production {
  std::string lot;
  std::optional<int> quantity;
  std::string operatorName;
  std::optional<int> alarmAfter;
  bool scan = false;

  // The lot's count and its boards' labels are needed.
  bool KeepsLot() const { return !lot.empty() || scan; }
};

inline Production ProductionOf(const Job& job, std::string operatorName) {
  return {.lot = job.lot,
          .quantity = job.quantity,
          .operatorName = std::move(operatorName),
          .alarmAfter = job.alarmAfter,
          .scan = job.scan};
}

}  // namespace qvr::run
