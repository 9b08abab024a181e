#include "station/TileText.h"

#include <cmath>

#include "run/FailureDetail.h"

namespace qvr::station {

namespace {

constexpr double PerHourAfterSeconds = 60;

std::string ProgrammingText(const SlotActivity& activity) {
  std::string text = run::PhaseTitle(activity.phase);
  if (activity.percent >= 0) {
    text += " " + std::to_string(activity.percent) + " %";
    if (activity.seconds >= 0) text += " · " + std::to_string(activity.seconds) + " s left";
  } else if (activity.seconds >= 0) {
    text += " · " + std::to_string(activity.seconds) + " s";
  }
  return text;
}

}  // namespace

Verdict VerdictOf(const run::Outcome& outcome) {
  if (outcome.result == ProgramResult::Programmed) return Verdict::Pass;
  return outcome.result == ProgramResult::Interrupted ? Verdict::Interrupted : Verdict::Fail;
}

std::string VerdictWord(Verdict verdict) {
  switch (verdict) {
    case Verdict::Pass:
      return "PASS";
    case Verdict::Fail:
      return "FAIL";
    case Verdict::Interrupted:
      break;
  }
  return "INTERRUPTED";
}

std::string StateText(const SlotActivity& activity) {
  switch (activity.state) {
    case SlotState::Idle:
      return "Stopped";
    case SlotState::WaitingForRecord:
      return "Waiting for the record";
    case SlotState::WaitingForBoard:
      return "Waiting for a board";
    case SlotState::Programming:
      return ProgrammingText(activity);
    case SlotState::AwaitingRemoval:
      return "Take the board out";
    case SlotState::PortGone:
      break;
  }
  return "Port gone; waiting for it to come back";
}

std::string StateNote(const SlotActivity& activity) {
  return activity.state == SlotState::PortGone ? activity.reason : "";
}

std::string ResultText(const run::Outcome& outcome) {
  std::string board = "Board " + std::to_string(outcome.board);
  if (outcome.serial) board += " · serial " + std::to_string(*outcome.serial);
  if (outcome.result == ProgramResult::Programmed)
    return board + " · " + run::OneDecimal(outcome.seconds) + " s";
  return board + ": " + outcome.message.text;
}

std::string CountsText(const BoardCounts& counts, double runningSeconds) {
  std::string text = std::to_string(counts.passed) + " passed · " + std::to_string(counts.failed) + " failed";
  const auto perHour = counts.PerHour(runningSeconds);
  if (perHour && runningSeconds >= PerHourAfterSeconds)
    text += " · " + std::to_string(std::lround(*perHour)) + " boards/h";
  return text;
}

std::string SpokenTile(const std::string& name, const std::string& port, const SlotActivity& activity,
                       const std::optional<run::Outcome>& last, const BoardCounts& counts) {
  std::string text = "Slot " + name + " on " + port + ": " + StateText(activity);
  if (const std::string note = StateNote(activity); !note.empty()) text += " (" + note + ")";
  text += ".";
  if (last) {
    text += " Last board " + VerdictWord(VerdictOf(*last)) + ": " + ResultText(*last) + ".";
    if (!last->detail.empty() && VerdictOf(*last) != Verdict::Pass) text += " " + last->detail + ".";
  }
  return text + " " + std::to_string(counts.passed) + " passed, " + std::to_string(counts.failed) +
         " failed.";
}

}  // namespace qvr::station
