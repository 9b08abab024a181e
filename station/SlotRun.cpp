#include "station/SlotRun.h"

#include "cli/BoardRun.h"
#include "common/Interrupted.h"
#include "ports/PortError.h"
#include "ports/PortInfo.h"
#include "run/FixtureWaits.h"
#include "run/Interrupts.h"
#include "run/Receipt.h"

namespace qvr::station {

SlotRun::SlotRun(const SlotSetup& setup, JobSlot slot, SlotPlace place)
    : setup_(setup),
      slot_(std::move(slot)),
      place_(place),
      feedback_([this](const SlotActivity& activity) { Q_EMIT Changed(activity); }) {}

SlotRun::~SlotRun() {
  if (thread_) thread_->wait();
}

void SlotRun::Start() {
  thread_.reset(QThread::create([this] { Run(); }));
  thread_->start();
}

// The port lives in this thread from opening to closing. Stop signals go
// to the window's thread, which stops the station.
void SlotRun::Run() {
  run::BlockInterruptsInThisThread();
  {
    const auto record = setup_.record
                            ? setup_.record->ForPort(slot_.port, slot_.name + ": ", DescribePort(slot_.port))
                            : nullptr;
    record_ = record.get();
    Downloader downloader(record ? record->DownloadImages() : setup_.images, feedback_);
    downloader.SetInterruptFlag(&setup_.stop);
    downloader.ComPort1.SetPort(slot_.port);
    Serve(downloader);
    if (record) record->EndStation();
  }
  feedback_.ShowState({.state = SlotState::Idle});
  Q_EMIT Ended();
}

// A board left in its fixture when the station stopped is not programmed again.
void SlotRun::Serve(Downloader& downloader) {
  if (place_.boardIn && !AwaitRemoval(downloader)) return;
  for (int board = place_.lastBoard + 1; !Stopping();) {
    run::Outcome outcome = ProgramBoard(downloader);
    if (run::NoBoardYet(outcome)) {
      // The system's reason, naming the port.
      const std::string& reason =
          outcome.result == ProgramResult::CannotOpenPort ? outcome.detail : outcome.message.text;
      if (run::PortGone(outcome) && !AwaitPort(downloader, reason)) return;
      continue;
    }
    outcome.board = board++;
    // A board that got no serial number was not started: the slot stops.
    if (!Record(outcome) || !outcome.result || outcome.result == ProgramResult::Interrupted) return;
    if (!AwaitRemoval(downloader)) return;
  }
}

run::Outcome SlotRun::ProgramBoard(Downloader& downloader) {
  return cli::ProgramBoard(downloader, record_, slot_.port, [this] { return feedback_.TakeMessage(); });
}

// A board that answers probes is still in the fixture: a failed one still in
// bootstrap mode, or one whose fixture holds it there. One reply lost on the
// line or late through a server does not empty the fixture: it takes
// unanswered probes in a row. False when the station stops meanwhile.
bool SlotRun::AwaitRemoval(Downloader& downloader) {
  feedback_.ShowState({.state = SlotState::AwaitingRemoval});
  for (int unanswered = 0; !Stopping();) {
    try {
      unanswered = downloader.AnswersProbe() ? 0 : unanswered + 1;
      if (unanswered == UnansweredProbesForRemoval) return true;
    } catch (const PortError& error) {
      // The board may still be in when the port comes back.
      if (!AwaitPort(downloader, error.what())) return false;
      feedback_.ShowState({.state = SlotState::AwaitingRemoval});
      continue;
    } catch (const Interrupted&) {
      return false;
    }
    if (!run::SleepUnlessStopped(RemovalProbeGapMs, setup_.stop)) return false;
  }
  return false;
}

// False when the station stops meanwhile.
bool SlotRun::AwaitPort(Downloader& downloader, const std::string& reason) {
  feedback_.ShowState({.state = SlotState::PortGone, .reason = reason});
  return run::ReopenWhenBack(downloader.ComPort1, setup_.stop);
}

// A board that cannot be recorded is not done: the station stops.
bool SlotRun::Record(run::Outcome& outcome) {
  if (record_) record_->Keep(outcome);
  std::string error;
  const bool written =
      setup_.receipts.Append(run::ReceiptObject(outcome, setup_.file, DescribePort(slot_.port)), error);
  Q_EMIT BoardDone(outcome);
  if (!written) Q_EMIT ReceiptFailed(QString::fromStdString(error));
  return written;
}

// A board whose receipt cannot be written is not programmed.
bool SlotRun::Stopping() const { return setup_.stop || setup_.receipts.Failed(); }

}  // namespace qvr::station
