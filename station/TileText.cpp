/*
 * Turns a slot's activity, its last outcome and its counts into the words a tile shows and a
 * screen reader speaks. Each switch over Verdict or SlotState returns its own string for every
 * case but the last; that case breaks, and the return after the switch gives its text, so every
 * path of the function returns. VerdictWord and StateWord give the large-type words, and EveryWord
 * collects them all once. ResultText is the common piece that PreviousText and SpokenTile build
 * on.
 */
#include "station/TileText.h"

#include <cmath>

#include "run/FailureDetail.h"

namespace qvr::station {

namespace {

// Seconds of running before CountsText adds a rate; it is compared with runningSeconds, not with
// the number of boards.
constexpr double PerHourAfterSeconds = 60;

// The phase title, then the percent and the seconds left when each is zero or more; e.g. percent
// 45 and seconds 3 give "… 45 % · 3 s left". With a negative percent, e.g. -1 and 12, the seconds
// stand alone as "… · 12 s", with no "left".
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

// "passed", "failed", "interrupted", as a sentence says it.
std::string VerdictVerb(Verdict verdict) {
  switch (verdict) {
    case Verdict::Pass:
      return "passed";
    case Verdict::Fail:
      return "failed";
    case Verdict::Interrupted:
      break;
  }
  return "interrupted";
}

}  // namespace

// Only Programmed is a pass and only Interrupted is an interruption; every other result counts as
// a failure.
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

std::string StateWord(SlotState state) {
  switch (state) {
    case SlotState::Idle:
      return "STOPPED";
    case SlotState::WaitingForRecord:
      // The same constant the header declares, so the tile's word and any other use of
      // WaitingForRecordWord cannot drift apart.
      return WaitingForRecordWord;
    case SlotState::WaitingForBoard:
      return "READY";
    case SlotState::Programming:
      return "BUSY";
    case SlotState::AwaitingRemoval:
      return "REMOVE";
    case SlotState::PortGone:
      return "NO PORT";
    case SlotState::AwaitingLabel:
      return "SCAN";
    case SlotState::Alarm:
      break;
  }
  return "ALARM";
}

// A function-local static, built on the first call and then shared: 3 verdict words and then 8
// state words, 11 in all. A verdict or state added to the enums must also be added to these lists,
// or its word is left out of the sizing.
const std::vector<std::string>& EveryWord() {
  static const std::vector<std::string> words = [] {
    std::vector<std::string> all;
    for (const Verdict verdict : {Verdict::Pass, Verdict::Fail, Verdict::Interrupted})
      all.push_back(VerdictWord(verdict));
    for (const SlotState state :
         {SlotState::Idle, SlotState::WaitingForRecord, SlotState::WaitingForBoard, SlotState::Programming,
          SlotState::AwaitingRemoval, SlotState::PortGone, SlotState::AwaitingLabel, SlotState::Alarm})
      all.push_back(StateWord(state));
    return all;
  }();
  return words;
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
    case SlotState::AwaitingLabel:
      return "Scan the board's label";
    case SlotState::Alarm:
      return "Check the fixture";
    case SlotState::PortGone:
      break;
  }
  return "Port gone; waiting for it to come back";
}

// Only a gone port and an alarm carry their reason. Every other state gives an empty note, so
// SpokenTile adds no parentheses for it.
std::string StateNote(const SlotActivity& activity) {
  return activity.state == SlotState::PortGone || activity.state == SlotState::Alarm ? activity.reason : "";
}

std::string RejectText(const std::string& reject) {
  // An empty `reject` falls back to the generic tray: "" gives "Put the board in the reject tray".
  return "Put the board in the " + (reject.empty() ? std::string("reject tray") : reject);
}

std::string AlarmText(const std::string& slotName) { return "Check fixture " + slotName; }

// For board 2 with no serial that passed in 7.0 s this gives "Board 2 · 7.0 s". A failure gives
// "Board 2: " followed by the message text, with no time.
std::string ResultText(const run::Outcome& outcome) {
  std::string board = "Board " + std::to_string(outcome.board);
  if (outcome.serial) board += " · serial " + std::to_string(*outcome.serial);
  if (outcome.result == ProgramResult::Programmed)
    return board + " · " + run::OneDecimal(outcome.seconds) + " s";
  return board + ": " + outcome.message.text;
}

std::string PreviousText(const run::Outcome& outcome) {
  return "Previous board " + VerdictVerb(VerdictOf(outcome)) + " · " + ResultText(outcome);
}

// With 3 passed, 1 failed and 30 s of running, no rate is added even if PerHour gives one. At 120
// s with a PerHour of 119.6, lround adds " · 120 boards/h". An empty PerHour never adds a rate.
std::string CountsText(const BoardCounts& counts, double runningSeconds) {
  std::string text = std::to_string(counts.passed) + " passed · " + std::to_string(counts.failed) + " failed";
  const auto perHour = counts.PerHour(runningSeconds);
  if (perHour && runningSeconds >= PerHourAfterSeconds)
    text += " · " + std::to_string(std::lround(*perHour)) + " boards/h";
  return text;
}

// A previous outcome is spoken without its verdict word, through PreviousText. A current one is
// spoken with PASS, FAIL or INTERRUPTED, and then with its detail, but only when it is not a pass
// and the detail is not empty. The counts always close the sentence.
std::string SpokenTile(const TileSpeech& tile) {
  std::string text = "Slot " + tile.name + " on " + tile.port + ": " + tile.instruction;
  if (!tile.note.empty()) text += " (" + tile.note + ")";
  text += ".";
  if (tile.last && tile.previous) {
    text += " " + PreviousText(*tile.last) + ".";
  } else if (tile.last) {
    const Verdict verdict = VerdictOf(*tile.last);
    text += " Last board " + VerdictWord(verdict) + ": " + ResultText(*tile.last) + ".";
    if (!tile.last->detail.empty() && verdict != Verdict::Pass) text += " " + tile.last->detail + ".";
  }
  return text + " " + std::to_string(tile.counts.passed) + " passed, " + std::to_string(tile.counts.failed) +
         " failed.";
}

}  // namespace qvr::station
