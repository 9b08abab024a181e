// What the line asks of a fixture's boards, beside the loop of FixtureRun.cpp:
// the lot they count toward, the label scanned from each, and the alarm that
// stops a fixture whose boards keep failing.
#include <algorithm>

#include "run/FailureDetail.h"
#include "run/FixtureRun.h"

namespace qvr::run {

namespace {

// "Kernel upload", "Kernel upload and Erase", "Sync, Kernel upload and Erase".
std::string Listed(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += i + 1 == items.size() ? " and " : ", ";
    text += items[i];
  }
  return text;
}

}  // namespace

std::string FixtureRun::FixtureName() const { return fixture_.slot.empty() ? fixture_.name : fixture_.slot; }

// Boards in progress elsewhere finish; none is started here.
bool FixtureRun::LotComplete() {
  if (!fixture_.lot || !fixture_.lot->Complete()) return false;
  Tell(NoticeKind::LotComplete,
       LotText(*fixture_.lot) + ": the lot is complete; no more boards are started on " + fixture_.name,
       MessageIcon::Information);
  return true;
}

// The board that completed the lot is taken out first, where the plan asks
// for it; the next look at the lot then ends the fixture.
bool FixtureRun::EndLot() { return plan_.between != BetweenBoards::AwaitRemoval || AwaitRemoval(); }

bool FixtureRun::AwaitLabel() {
  if (!fixture_.awaitLabel || label_) return true;
  Tell(NoticeKind::AwaitingLabel, "Scan the label of the next board in " + FixtureName(),
       MessageIcon::Information);
  label_ = fixture_.awaitLabel();
  if (label_) return true;
  if (!LotComplete()) TellStopped();
  return false;
}

// A label taken for a board that never came is free for the next.
void FixtureRun::ReleaseLabel() {
  if (label_ && fixture_.lot) fixture_.lot->Release(*label_);
  label_.reset();
}

void FixtureRun::Count(Outcome& outcome) {
  if (label_) outcome.tags.boardId = *std::exchange(label_, std::nullopt);
  if (fixture_.lot) fixture_.lot->Count(outcome);
}

// A fixture that fails board after board has a fault of its own (a bent pin,
// a loose cable): it stops, and the other fixtures go on.
bool FixtureRun::Alarmed(const Outcome& outcome) {
  if (!fixture_.alarmAfter) return false;
  if (outcome.result == ProgramResult::Programmed) {
    failedPhases_.clear();
    return false;
  }
  failedPhases_.push_back(PhaseTitle(outcome.run.phase.value_or(Phase::Probe)));
  if (failedPhases_.size() < static_cast<std::size_t>(*fixture_.alarmAfter)) return false;
  std::vector<std::string> phases;
  for (const std::string& phase : failedPhases_) {
    if (std::find(phases.begin(), phases.end(), phase) == phases.end()) phases.push_back(phase);
  }
  const std::size_t failed = failedPhases_.size();
  const std::string reason =
      (failed == 1 ? std::string("1 board failed") : std::to_string(failed) + " boards in a row failed") +
      " in " + Listed(phases);
  Tell(NoticeKind::FixtureAlarm,
       "Check fixture " + FixtureName() + ": " + reason + "; no more boards are programmed on it",
       MessageIcon::Error, reason);
  return true;
}

}  // namespace qvr::run
