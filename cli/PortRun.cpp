/*
 * Runs one port's downloads on a QThread of its own. Start launches Run, which opens the port,
 * counts down the shared latch and then blocks on the shared go future; the caller waits for every
 * port's count, asks for the reset once, and sets go. The thread then programs one board, or
 * serves boards one after another at a station, and Report keeps each outcome's receipt, stores it
 * in outcomes_ and shows it. The destructor waits for the thread, which uses this object.
 */
#include "cli/PortRun.h"

#include <optional>

#include "cli/JsonEvents.h"
#include "cli/LatencyAdvice.h"
#include "cli/WireTrace.h"
#include "common/Interrupted.h"
#include "download/ProgramRecords.h"
#include "run/BoardRun.h"
#include "run/FixtureRun.h"
#include "run/Interrupts.h"

namespace qvr::cli {

// slot_ is the port's slot name when `slot` indexes setup.slots, else empty. port_ copies `port`
// before feedback_ moves it; this relies on port_ being declared before feedback_.
PortRun::PortRun(const RunSetup& setup, std::string port, int slot, std::string label, bool keepPhaseLines)
    : setup_(setup),
      port_(port),
      slot_(static_cast<std::size_t>(slot) < setup.slots.size() ? setup.slots[static_cast<std::size_t>(slot)]
                                                                : ""),
      feedback_(setup.screen, std::move(port), slot, label, keepPhaseLines),
      notices_(setup.screen, std::move(label)) {}

PortRun::~PortRun() { Wait(); }

void PortRun::Start(std::latch& opened, std::shared_future<bool> go) {
  // `opened` is captured by reference, so the latch must outlive the thread's count_down; `go` is
  // copied.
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
  ComPort port{WireLine};
  port.SetPort(port_);
  // The adapter is described only when receipts or the record need it.
  if (setup_.receipts || setup_.record) adapter_ = DescribeSerialPort(port.Address());
  // The record object lives in this frame; record_ points into it and is valid only while Run
  // runs.
  const auto record = setup_.record ? setup_.record->ForPort(port_, adapter_, notices_) : nullptr;
  record_ = record.get();
  // With a record, the downloader uses the record's images, which carry the drawn serial, instead
  // of the shared ones.
  Downloader downloader(port, record ? record->DownloadImages() : setup_.images, feedback_);
  downloader.SetInterruptFlag(&setup_.interrupted);
  std::optional<WireTrace> trace;
  if (setup_.trace) downloader.SetWireObserver(&trace.emplace(*setup_.trace));
  portOpen_ = OpenPort(downloader);
  // portOpen_ is set before the count_down, so the caller reading PortOpen after opened.wait()
  // sees it. A failed open still counts down, or the caller would wait forever.
  opened.count_down();
  if (!portOpen_) return;
  // go is false when no port opened or the user interrupted the prompt: the port is closed and the
  // board is reported Interrupted.
  if (!go.get()) {
    downloader.ComPort1.Close();
    Report(run::MakeOutcome(port_, ProgramResult::Interrupted, std::nullopt, {}, 0));
  } else if (setup_.station) {
    Serve(downloader);
  } else {
    Report(run::ProgramBoard(downloader, record_, port_, [this] { return feedback_.TakeMessage(); }));
  }
}

// Said before the prompt, which waits until every port was tried.
bool PortRun::OpenPort(Downloader& downloader) {
  // An interrupt during Open gives an Interrupted outcome; a port left unconnected gives
  // CannotOpenPort. Either is reported here, before the prompt.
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
  // Nothing is said when the adapter has no timer or LatencyAdvice, which counts the program's
  // data records, returns no advice.
  if (!latency) return;
  const std::string advice = LatencyAdvice(*latency, CountDataRecords(*setup_.images.ProgramImage));
  if (advice.empty()) return;
  setup_.screen.Json(LatencyObject(port_, *latency, advice));
  setup_.screen.Failure(Labelled(advice));
}

// --repeat: one board after another, the next probed at once.
void PortRun::Serve(Downloader& downloader) {
  // Between boards the station pauses only after a failure; boardEnded hands back Report's result,
  // false when a receipt could not be kept.
  run::FixtureRun fixture({.downloader = downloader,
                           .port = downloader.ComPort1,
                           .name = port_,
                           .record = record_,
                           .takeMessage = [this] { return feedback_.TakeMessage(); },
                           .stop = setup_.interrupted,
                           .receipts = setup_.receipts,
                           .notices = notices_,
                           .boardEnded = [this](run::Outcome outcome) { return Report(std::move(outcome)); },
                           .slot = slot_,
                           .lot = setup_.lot,
                           .alarmAfter = setup_.production.alarmAfter},
                          {.boards = setup_.boards, .between = run::BetweenBoards::PauseAfterFailure});
  fixture.Serve();
}

// A port's own messages name it already; with several ports every other line starts with its port.
std::string PortRun::Labelled(const std::string& text) const {
  return run::NamesPort(port_, text) ? text : feedback_.Label() + text;
}

run::BoardTags PortRun::Tags() const {
  return {.operatorName = setup_.production.operatorName, .lot = setup_.production.lot, .slot = slot_};
}

bool PortRun::Report(run::Outcome outcome) {
  // The progress line ends before anything else is printed. The summary line is skipped without a
  // result or for CannotOpenPort, and the receipt error is said only when keeping failed.
  feedback_.EndLine();
  std::string error;
  const bool kept = run::KeepBoard(outcome, Tags(), record_, setup_.receipts, setup_.file, adapter_, error);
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
  if (kept) return true;
  screen.Json(ReceiptErrorObject(port_, error));
  screen.Alert(Labelled(error));
  return false;
}

}  // namespace qvr::cli
