#include "run/FixtureRun.h"

#include "common/Interrupted.h"
#include "ports/PortError.h"
#include "run/BoardRun.h"
#include "run/FixtureWaits.h"

namespace qvr::run {

void FixtureRun::Serve() {
  ServeBoards();
  ReleaseLabel();
  if (fixture_.record) fixture_.record->EndStation();
}

// A board left in its fixture when the run stopped is not programmed again.
void FixtureRun::ServeBoards() {
  if (plan_.boardIn && !(AwaitRemoval() && BoardLeft())) return;
  const int last = plan_.lastBoard + plan_.boards.value_or(0);
  for (int board = plan_.lastBoard + 1; !plan_.boards || board <= last;) {
    if (Halted() || LotComplete() || !AwaitLabel()) return;
    Outcome outcome = ProgramBoard(fixture_.downloader, fixture_.record, fixture_.name, fixture_.takeMessage);
    if (NoBoardYet(outcome)) {
      if (fixture_.stop) return TellStopped();
      if (PortGone(outcome) && !AwaitGonePort(outcome, board)) return;
      continue;
    }
    outcome.board = board++;
    Count(outcome);
    if (!fixture_.boardEnded(outcome)) return;
    // A board that got no serial number was not started: the fixture stops.
    const bool ends =
        !outcome.result || outcome.result == ProgramResult::Interrupted || (plan_.boards && board > last);
    if (ends || Alarmed(outcome)) return;
    if (fixture_.lot && fixture_.lot->Complete() ? !EndLot() : !Between(outcome, board)) return;
  }
}

// A board that cannot be recorded is not programmed.
bool FixtureRun::Halted() {
  if ((fixture_.receipts && fixture_.receipts->Failed()) ||
      (fixture_.record && fixture_.record->ReceiptLost())) {
    Tell(NoticeKind::StoppedForReceipts,
         "Station stopped: the boards on " + fixture_.name + " could not be recorded", MessageIcon::Error);
    return true;
  }
  if (!fixture_.stop) return false;
  TellStopped();
  return true;
}

void FixtureRun::TellStopped() {
  Tell(NoticeKind::Stopped, "Station ended; " + fixture_.name + " closed", MessageIcon::Information);
}

// An adapter unplugged, a device or a server gone while the fixture waited
// for a board: no board failed.
bool FixtureRun::AwaitGonePort(const Outcome& outcome, int board) {
  const std::string why = outcome.detail.empty() ? outcome.message.text : outcome.detail;
  // The system's own words, naming the port.
  const std::string reason =
      outcome.result == ProgramResult::CannotOpenPort ? outcome.detail : outcome.message.text;
  return AwaitPort(why, reason, "waiting for board " + std::to_string(board) + " in bootstrap mode");
}

// Waits for the port and goes on once it is back; false when the run was
// stopped meanwhile.
bool FixtureRun::AwaitPort(const std::string& why, const std::string& reason, const std::string& then) {
  Tell(NoticeKind::PortGone,
       fixture_.name + " is gone (" + why + "); waiting for it to come back; Ctrl-C ends the station",
       MessageIcon::Information, reason);
  if (!ReopenWhenBack(fixture_.port, fixture_.stop)) return false;
  Tell(NoticeKind::PortBack, fixture_.name + " is back; " + then, MessageIcon::Information);
  return true;
}

// False when the fixture's run ends meanwhile.
// qvr-program cannot see a board leave: the pause after a failed board
// stands for it.
bool FixtureRun::Between(const Outcome& outcome, int board) {
  if (plan_.between == BetweenBoards::AwaitRemoval) return AwaitRemoval() && BoardLeft();
  if (outcome.result != ProgramResult::Programmed && !PauseAfterFailure()) return false;
  BoardLeft();
  Tell(NoticeKind::NextBoard,
       "Waiting for board " + std::to_string(board) + " in bootstrap mode; Ctrl-C ends the station",
       MessageIcon::Information);
  return true;
}

// False when the run was stopped during the pause.
bool FixtureRun::PauseAfterFailure() {
  Tell(NoticeKind::FailedBoardPause,
       "Take the failed board out: the next board on " + fixture_.name + " is probed in " +
           std::to_string(FailedBoardPauseSeconds) + " s",
       MessageIcon::Information);
  return SleepUnlessStopped(FailedBoardPauseSeconds * 1000, fixture_.stop);
}

// A board that answers probes is still in the fixture: a failed one still in
// bootstrap mode, or one whose fixture holds it there. One reply lost on the
// line or late through a server does not empty the fixture: it takes
// unanswered probes in a row. False when the fixture's run ends meanwhile.
bool FixtureRun::AwaitRemoval() {
  const std::string awaiting = "Take the board out of " + fixture_.name;
  Tell(NoticeKind::AwaitingRemoval, awaiting, MessageIcon::Information);
  for (int unanswered = 0; !Halting();) {
    try {
      unanswered = fixture_.downloader.AnswersProbe() ? 0 : unanswered + 1;
      if (unanswered == UnansweredProbesForRemoval) return true;
    } catch (const PortError& error) {
      // The board may still be in when the port comes back.
      if (!AwaitPort(error.what(), error.what(), "waiting for the board to be taken out")) return false;
      Tell(NoticeKind::AwaitingRemoval, awaiting, MessageIcon::Information);
      continue;
    } catch (const Interrupted&) {
      return false;
    }
    if (!SleepUnlessStopped(RemovalProbeGapMs, fixture_.stop)) return false;
  }
  return false;
}

bool FixtureRun::Halting() const {
  return fixture_.stop || (fixture_.receipts && fixture_.receipts->Failed()) ||
         (fixture_.record && fixture_.record->ReceiptLost());
}

// The board has left the fixture: a number it kept for a try again is spent.
bool FixtureRun::BoardLeft() {
  if (fixture_.record) fixture_.record->BoardLeft();
  return true;
}

void FixtureRun::Tell(NoticeKind kind, std::string text, MessageIcon icon, std::string reason) {
  fixture_.notices.Tell({.kind = kind,
                         .port = fixture_.name,
                         .message = {std::move(text), "qvr-program", icon},
                         .reason = std::move(reason)});
}

}  // namespace qvr::run
