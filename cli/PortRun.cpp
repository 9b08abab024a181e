#include "cli/PortRun.h"

#include <chrono>
#include <optional>
#include <thread>

#include "cli/Interrupts.h"
#include "cli/JsonEvents.h"
#include "cli/LatencyAdvice.h"
#include "cli/PortRecord.h"
#include "cli/WireTrace.h"
#include "common/Deadline.h"
#include "download/ProgramMessages.h"
#include "download/ProgramRecords.h"
#include "ports/PortError.h"

namespace qvr::cli {

namespace {

std::optional<PortDescription> DescribeAdapter(const std::string& port) {
  try {
    return DescribeSerialPort(ResolvePort(port));
  } catch (const PortError&) {
    return std::nullopt;  // a malformed network name: opening it says why
  }
}

// At a station, a run that no device answered is no board: the next one is not in place yet.
bool NoBoardYet(const Outcome& outcome) {
  return outcome.run.phase == Phase::Probe &&
         (outcome.result == ProgramResult::NoResponse || outcome.result == ProgramResult::Interrupted);
}

}  // namespace

PortRun::PortRun(const RunSetup& setup, std::string port, int slot, std::string label, bool keepPhaseLines)
    : setup_(setup),
      port_(port),
      adapter_(setup.receipts || setup.record ? DescribeAdapter(port) : std::nullopt),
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
  BlockInterruptsInThisThread();
  const auto record = setup_.record ? setup_.record->ForPort(port_, feedback_.Label(), adapter_) : nullptr;
  record_ = record.get();
  Downloader downloader(record ? record->DownloadImages() : setup_.images, feedback_);
  downloader.SetInterruptFlag(&setup_.interrupted);
  std::optional<WireTrace> trace;
  if (setup_.trace) downloader.SetWireObserver(&trace.emplace(*setup_.trace));
  downloader.ComPort1.SetPort(port_);
  downloader.ComPort1.Open();
  portOpen_ = downloader.ComPort1.Connected();
  AdviseOnLatency(downloader.ComPort1);
  if (!portOpen_) {
    // Said before the prompt, which waits until every port was tried.
    Outcome outcome = MakeOutcome(port_, ProgramResult::CannotOpenPort,
                                  ResultMessage(ProgramResult::CannotOpenPort), {}, 0);
    outcome.detail = downloader.ComPort1.OpenError();
    Report(outcome);
    opened.count_down();
    return;
  }
  opened.count_down();
  if (!go.get()) {
    downloader.ComPort1.Close();
    Report(MakeOutcome(port_, ProgramResult::Interrupted, std::nullopt, {}, 0));
    return;
  }
  if (setup_.station) {
    Serve(downloader);
    if (record) record->EndStation();
  } else {
    Report(ProgramDevice(downloader));
  }
}

// Said once per port and run: every board on the port meets the same adapter.
void PortRun::AdviseOnLatency(const ComPort& port) {
  const auto latency = port.Latency();
  if (!latency) return;
  const std::string advice = LatencyAdvice(*latency, CountDataRecords(*setup_.images.ProgramImage));
  if (!advice.empty()) setup_.screen.Failure(feedback_.Label() + advice);
}

void PortRun::Serve(Downloader& downloader) {
  for (int board = 1; !setup_.boards || board <= *setup_.boards;) {
    Outcome outcome = ProgramDevice(downloader);
    if (NoBoardYet(outcome)) {
      if (!setup_.interrupted) continue;
      setup_.screen.Info(feedback_.Label() + "Station ended; " + port_ + " closed");
      return;
    }
    outcome.board = board++;
    Report(outcome);
    const bool stationEnds = !outcome.result || outcome.result == ProgramResult::Interrupted ||
                             outcome.result == ProgramResult::CannotOpenPort ||
                             (setup_.boards && board > *setup_.boards);
    if (stationEnds) return;
    if (outcome.result != ProgramResult::Programmed && !PauseAfterFailure()) return;
    setup_.screen.Info(feedback_.Label() + "Waiting for board " + std::to_string(board) +
                       " in bootstrap mode; Ctrl-C ends the station");
  }
}

// False when the user ended the station during the pause.
bool PortRun::PauseAfterFailure() {
  const Message pause{"Take the failed board out: the next board on " + port_ + " is probed in " +
                          std::to_string(FailedBoardPauseSeconds) + " s",
                      "qvr-program", MessageIcon::Information};
  setup_.screen.Json(MessageObject(port_, pause));
  setup_.screen.Failure(feedback_.Label() + pause.text);
  const Deadline pauseEnds = Deadline::In(FailedBoardPauseSeconds * 1000LL);
  while (!pauseEnds.Passed()) {
    if (setup_.interrupted) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return !setup_.interrupted;
}

Outcome PortRun::ProgramDevice(Downloader& downloader) {
  if (record_) {
    if (auto notStarted = record_->TakeNumber()) return *notStarted;
  }
  const auto start = std::chrono::steady_clock::now();
  const ProgramResult result = downloader.ProgramDevice();
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  return MakeOutcome(port_, result, feedback_.TakeMessage(), downloader.LastRun(), seconds.count());
}

void PortRun::Report(Outcome outcome) {
  feedback_.EndLine();
  if (record_) record_->Keep(outcome);
  outcomes_.push_back(outcome);
  Screen& screen = setup_.screen;
  const std::string& label = feedback_.Label();
  const bool failed = outcome.result != ProgramResult::Programmed;
  if (!outcome.message.text.empty()) {
    screen.Json(MessageObject(port_, outcome.message));
    if (failed) {
      screen.Failure(label + outcome.message.text);
    } else {
      screen.Info(label + outcome.message.text);
    }
  }
  if (!outcome.detail.empty()) screen.Failure(label + outcome.detail);
  if (outcome.result && outcome.result != ProgramResult::CannotOpenPort)
    screen.Info(label + SummaryLine(outcome));
  screen.Json(ResultObject(outcome, setup_.file));
  std::string error;
  if (setup_.receipts && !setup_.receipts->Append(ReceiptObject(outcome, setup_.file, adapter_), error)) {
    screen.Failure(label + error);
  }
}

}  // namespace qvr::cli
