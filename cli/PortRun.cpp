#include "cli/PortRun.h"

#include <optional>

#include "cli/BoardRun.h"
#include "cli/JsonEvents.h"
#include "cli/LatencyAdvice.h"
#include "cli/WireTrace.h"
#include "common/Interrupted.h"
#include "download/ProgramRecords.h"
#include "ports/PortError.h"
#include "run/FixtureWaits.h"
#include "run/Interrupts.h"

namespace qvr::cli {

PortRun::PortRun(const RunSetup& setup, std::string port, int slot, std::string label, bool keepPhaseLines)
    : setup_(setup),
      port_(port),
      adapter_(setup.receipts || setup.record ? DescribePort(port) : std::nullopt),
      feedback_(setup.screen, std::move(port), slot, std::move(label), keepPhaseLines) {}

PortRun::~PortRun() { Wait(); }

void PortRun::Start(std::latch& opened, std::shared_future<bool> go) {
  thread_.reset(QThread::create([this, &opened, go] { Run(opened, go); }));
  thread_->start();
}

void PortRun::Wait() {
  if (thread_) thread_->wait();
}

// The serial port lives in this thread from opening to closing: Qt's port
// belongs to the thread that made it.
void PortRun::Run(std::latch& opened, const std::shared_future<bool>& go) {
  run::BlockInterruptsInThisThread();
  const auto record = setup_.record ? setup_.record->ForPort(port_, feedback_.Label(), adapter_) : nullptr;
  record_ = record.get();
  Downloader downloader(record ? record->DownloadImages() : setup_.images, feedback_);
  downloader.SetInterruptFlag(&setup_.interrupted);
  std::optional<WireTrace> trace;
  if (setup_.trace) downloader.SetWireObserver(&trace.emplace(*setup_.trace));
  downloader.ComPort1.SetPort(port_);
  portOpen_ = OpenPort(downloader);
  opened.count_down();
  if (!portOpen_) return;
  if (!go.get()) {
    downloader.ComPort1.Close();
    Report(run::MakeOutcome(port_, ProgramResult::Interrupted, std::nullopt, {}, 0));
    return;
  }
  if (setup_.station) {
    Serve(downloader);
    if (record) record->EndStation();
  } else {
    Report(ProgramDevice(downloader));
  }
}

// Said before the prompt, which waits until every port was tried.
bool PortRun::OpenPort(Downloader& downloader) {
  try {
    downloader.ComPort1.Open();
  } catch (const Interrupted&) {
    Report(run::MakeOutcome(port_, ProgramResult::Interrupted, std::nullopt, {}, 0));
    return false;
  }
  if (!downloader.ComPort1.Connected()) {
    Report(run::OutcomeOf(downloader, port_, ProgramResult::CannotOpenPort, std::nullopt, 0));
    return false;
  }
  AdviseOnLatency(downloader.ComPort1);
  return true;
}

// Said once per port and run: every board on the port meets the same adapter.
void PortRun::AdviseOnLatency(const ComPort& port) {
  const auto latency = port.Latency();
  if (!latency) return;
  const std::string advice = LatencyAdvice(*latency, CountDataRecords(*setup_.images.ProgramImage));
  if (advice.empty()) return;
  setup_.screen.Json(LatencyObject(port_, *latency, advice));
  setup_.screen.Failure(Labelled(advice));
}

void PortRun::Serve(Downloader& downloader) {
  for (int board = 1; !setup_.boards || board <= *setup_.boards;) {
    // A board that cannot be recorded is not programmed.
    if (setup_.receipts && setup_.receipts->Failed()) {
      setup_.screen.Failure(Labelled("Station stopped: the boards on " + port_ + " could not be recorded"));
      return;
    }
    run::Outcome outcome = ProgramDevice(downloader);
    if (run::NoBoardYet(outcome)) {
      if (setup_.interrupted) {
        setup_.screen.Info(Labelled("Station ended; " + port_ + " closed"));
        return;
      }
      if (run::PortGone(outcome) && !AwaitPort(downloader, outcome, board)) return;
      continue;
    }
    outcome.board = board++;
    if (!Report(outcome)) return;
    const bool stationEnds = !outcome.result || outcome.result == ProgramResult::Interrupted ||
                             (setup_.boards && board > *setup_.boards);
    if (stationEnds) return;
    if (outcome.result != ProgramResult::Programmed && !PauseAfterFailure()) return;
    setup_.screen.Info(Labelled("Waiting for board " + std::to_string(board) +
                                " in bootstrap mode; Ctrl-C ends the station"));
  }
}

// An adapter unplugged, a device or a server gone while the station waited
// for a board: no board failed. The station waits for the port and goes on
// when it is back; false when the user ended the station meanwhile.
bool PortRun::AwaitPort(Downloader& downloader, const run::Outcome& outcome, int board) {
  const std::string reason = outcome.detail.empty() ? outcome.message.text : outcome.detail;
  const Message gone{
      port_ + " is gone (" + reason + "); waiting for it to come back; Ctrl-C ends the station",
      "qvr-program", MessageIcon::Information};
  setup_.screen.Json(MessageObject(port_, gone));
  setup_.screen.Failure(Labelled(gone.text));
  if (!run::ReopenWhenBack(downloader.ComPort1, setup_.interrupted)) return false;
  setup_.screen.Info(
      Labelled(port_ + " is back; waiting for board " + std::to_string(board) + " in bootstrap mode"));
  return true;
}

// False when the user ended the station during the pause.
bool PortRun::PauseAfterFailure() {
  const Message pause{"Take the failed board out: the next board on " + port_ + " is probed in " +
                          std::to_string(FailedBoardPauseSeconds) + " s",
                      "qvr-program", MessageIcon::Information};
  setup_.screen.Json(MessageObject(port_, pause));
  setup_.screen.Failure(Labelled(pause.text));
  return run::SleepUnlessStopped(FailedBoardPauseSeconds * 1000, setup_.interrupted);
}

run::Outcome PortRun::ProgramDevice(Downloader& downloader) {
  return ProgramBoard(downloader, record_, port_, [this] { return feedback_.TakeMessage(); });
}

// A port's own messages name it already; with several ports every other line starts with its port.
std::string PortRun::Labelled(const std::string& text) const {
  return run::NamesPort(port_, text) ? text : feedback_.Label() + text;
}

bool PortRun::Report(run::Outcome outcome) {
  feedback_.EndLine();
  if (record_) record_->Keep(outcome);
  outcomes_.push_back(outcome);
  Screen& screen = setup_.screen;
  const bool failed = outcome.result != ProgramResult::Programmed;
  if (!outcome.message.text.empty()) {
    screen.Json(MessageObject(port_, outcome.message));
    if (failed) {
      screen.Failure(Labelled(outcome.message.text));
    } else {
      screen.Info(Labelled(outcome.message.text));
    }
  }
  if (!outcome.detail.empty()) screen.Failure(Labelled(outcome.detail));
  if (outcome.result && outcome.result != ProgramResult::CannotOpenPort)
    screen.Info(Labelled(run::SummaryLine(outcome)));
  screen.Json(ResultObject(outcome, setup_.file));
  std::string error;
  if (!setup_.receipts ||
      setup_.receipts->Append(run::ReceiptObject(outcome, setup_.file, adapter_), error)) {
    return true;
  }
  screen.Json(ReceiptErrorObject(port_, error));
  screen.Alert(Labelled(error));
  return false;
}

}  // namespace qvr::cli
