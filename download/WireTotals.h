#pragma once

#include <cstddef>

namespace qvr {

// What a whole download puts on the line when the device answers the first
// probe and every answer is the right one, counted from the wire's table
// (Wire.h) for a program of so many non-blank blocks (CountDataRecords).
struct WireTotals {
  std::size_t dataRecords = 0;
  // Answers the host waits for: to the probe, the sync, the kernel's length
  // and bytes, the erase result and each data record.
  std::size_t answers = 0;
  std::size_t kernelAnswers = 0;  // of them, to the kernel's length and bytes
  // Waits for what was sent to leave the line: before the CR of each data
  // record and of the end record.
  std::size_t drains = 0;
  std::size_t hostBytes = 0;  // all the host sends
  // Both ways: all the host sends and every answer.
  std::size_t lineBytes = 0;
  // Of them, the program's own: its data records with their answers, and the end record.
  std::size_t programLineBytes = 0;
};

WireTotals WireTotalsFor(std::size_t dataRecords);

}  // namespace qvr
