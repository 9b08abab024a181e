/*
 * Sorts a list of outcomes into programmed, interrupted and failed, adds up their seconds and
 * keeps pointers to the failed ones. TallyLine and StationLine then turn a tally into one summary
 * line. The failure pointers point into the vector given to Count, so that vector must outlive the
 * tally and stay unchanged while it is in use.
 */
#include "run/Tally.h"

#include <cmath>

namespace qvr::run {

namespace {

std::string FailureText(const Outcome& outcome) {
  // A board number of 0 or below is left out. The serial is added only when the outcome has one,
  // giving for example " board 3 serial 17".
  std::string board = outcome.board > 0 ? " board " + std::to_string(outcome.board) : "";
  if (outcome.serial) board += " serial " + std::to_string(*outcome.serial);
  const std::string& text = outcome.message.text;
  // When NamesPort finds the port in the text, the port is not repeated: the board part follows in
  // brackets without its leading space, as in "text (board 3 serial 17)". Otherwise the result
  // reads "COM2 board 3 serial 17: text".
  if (NamesPort(outcome.port, text)) return board.empty() ? text : text + " (" + board.substr(1) + ")";
  return outcome.port + board + ": " + text;
}

}  // namespace

int Tally::Boards() const { return programmed + failed + interrupted; }

// For example, 3 boards in 37 s give 12.333; times 10 this rounds to 123, which gives 12.3. With
// no boards the result is 0, which avoids a division by zero.
double Tally::SecondsPerBoard() const { return Boards() == 0 ? 0 : std::round(seconds / Boards() * 10) / 10; }

Tally Count(const std::vector<Outcome>& outcomes) {
  Tally tally;
  for (const Outcome& outcome : outcomes) {
    tally.seconds += outcome.seconds;
    // Any result other than Programmed or Interrupted counts as failed.
    if (outcome.result == ProgramResult::Programmed) {
      ++tally.programmed;
    } else if (outcome.result == ProgramResult::Interrupted) {
      ++tally.interrupted;
    } else {
      ++tally.failed;
      tally.failures.push_back(&outcome);
    }
  }
  return tally;
}

std::string TallyLine(const Tally& tally) {
  std::string line =
      std::to_string(tally.programmed) + " of " + std::to_string(tally.Boards()) + " programmed";
  if (tally.interrupted > 0) line += ", " + std::to_string(tally.interrupted) + " interrupted";
  // The first failure is introduced by "; failed: " and each later one by "; ".
  const char* separator = "; failed: ";
  for (const Outcome* failure : tally.failures) {
    line += separator + FailureText(*failure);
    separator = "; ";
  }
  return line;
}

// Interrupted boards count toward the total but toward neither programmed nor failed, so those two
// may add up to less than the total.
std::string StationLine(const std::string& port, const Tally& tally) {
  return port + ": " + std::to_string(tally.Boards()) + " boards, " + std::to_string(tally.programmed) +
         " programmed, " + std::to_string(tally.failed) + " failed, " + OneDecimal(tally.SecondsPerBoard()) +
         " s per board";
}

}  // namespace qvr::run
