/*
 * Carries out the program command from loading to exit status. ProgramFile loads the kernel and
 * the program, opens the log, lot and record, and stops with a failure result before any port is
 * opened when one of them fails or the lot is complete. Otherwise it makes one PortRun per port;
 * RunAll starts them, waits until each has tried its port, asks for the reset once when any port
 * opened, and releases them together. The exit status is the single board's own status, or
 * Summarize's tally at a station or with several ports, passed through WithReceipts when a receipt
 * failed.
 */
#include "cli/ProgramCommand.h"

#include <algorithm>
#include <iostream>
#include <latch>

#include "cli/JsonEvents.h"
#include "cli/PortList.h"
#include "cli/PortRun.h"
#include "cli/ScreenNotices.h"
#include "download/ProgramMessages.h"
#include "images/Images.h"
#include "images/LoadDiagnostics.h"
#include "images/LoadMessages.h"
#include "run/ExitCodes.h"
#include "run/ExitStatus.h"
#include "run/Interrupts.h"
#include "run/Lot.h"
#include "run/ReceiptLog.h"
#include "run/RecordSession.h"
#include "run/Tally.h"

namespace qvr::cli {

namespace {

// Messages from loading the kernel, before any port is in play.
class ScreenMessages : public MessageSink {
 public:
  explicit ScreenMessages(Screen& screen) : screen_(screen) {}
  // Kernel messages carry no port; errors go out as failures, all else as info.
  void ShowMessage(const Message& message) override {
    screen_.Json(MessageObject("", message));
    if (message.icon == MessageIcon::Error) {
      screen_.Failure(message.text);
    } else {
      screen_.Info(message.text);
    }
  }

 private:
  Screen& screen_;
};

OutputStyle StyleFor(const Options& options, const Console& console) {
  // JSON wins; the terminal style needs stderr to be a terminal and --trace not to be writing
  // bytes into it.
  if (options.json) return OutputStyle::Json;
  return console.errIsTerminal && !options.trace ? OutputStyle::Terminal : OutputStyle::Plain;
}

// The port, when there is just one, tells a script which device stayed unprogrammed.
std::string SinglePort(const Options& options) {
  return options.ports.size() == 1 ? options.ports.front() : "";
}

// A file that did not load ends the run before any port is opened; its
// message has been shown, `where` says where the file went wrong.
int ReportFailureBeforePorts(Screen& screen, const Message& message, const std::string& where, int exitStatus,
                             const Options& options, const run::FileFacts& file) {
  // Only `where` is shown here. The "port" key is dropped unless exactly one port was chosen,
  // since no single device stayed unprogrammed.
  screen.Failure(where);
  const std::string port = SinglePort(options);
  run::Outcome outcome{.port = port, .exitStatus = exitStatus, .message = message, .detail = where};
  QJsonObject result = ResultObject(outcome, file);
  if (port.empty()) result.remove("port");
  screen.Json(result);
  return outcome.exitStatus;
}

// Once for all ports: the user resets the devices into bootstrap mode. False
// when the user interrupted instead.
bool AskForReset(Screen& screen, const Options& options, std::istream& in,
                 const std::atomic<bool>& interrupted) {
  const Message reset = ResetMessage();
  screen.Json(MessageObject("", reset));
  // With assumeReset the message is shown without a prompt, but an interrupt already caught still
  // returns false.
  if (options.assumeReset) {
    screen.Info(reset.text);
    return !interrupted;
  }
  screen.Prompt(reset.text);
  screen.Prompt(options.ports.size() > 1 ? "Press Enter when the devices are in bootstrap mode."
                                         : "Press Enter when the device is in bootstrap mode.");
  return run::WaitForEnter(in, interrupted);
}

// Opens every port, asks for the reset once, and lets the downloads go.
void RunAll(std::vector<std::unique_ptr<PortRun>>& runs, Screen& screen, const Options& options,
            std::istream& in, const std::atomic<bool>& interrupted) {
  // One count per run; each thread counts down once, whether its port opened or not, so wait
  // returns when every port was tried.
  std::latch opened(static_cast<std::ptrdiff_t>(runs.size()));
  std::promise<bool> go;
  const std::shared_future<bool> started = go.get_future().share();
  for (auto& run : runs) run->Start(opened, started);
  opened.wait();
  const bool anyOpen = std::any_of(runs.begin(), runs.end(), [](const auto& run) { return run->PortOpen(); });
  // go is set on every path, or threads would block in go.get() forever; with no port open it is
  // false and the prompt is skipped.
  go.set_value(anyOpen && AskForReset(screen, options, in, interrupted));
  for (auto& run : runs) run->Wait();
}

// With several ports or at a station: how each port did and how all did.
int Summarize(const std::vector<std::unique_ptr<PortRun>>& runs, Screen& screen, const Options& options,
              bool interrupted, bool receiptFailed) {
  // All outcomes feed the overall tally; each port's own tally goes into its station line and the
  // JSON summary.
  std::vector<run::Outcome> all;
  std::vector<std::pair<std::string, run::Tally>> ports;
  for (const auto& run : runs) {
    all.insert(all.end(), run->Outcomes().begin(), run->Outcomes().end());
    ports.emplace_back(run->Port(), run::Count(run->Outcomes()));
  }
  const run::Tally tally = run::Count(all);
  const int status = run::WithReceipts(run::TallyStatus(tally, interrupted), receiptFailed);
  // Per-port station lines only with --repeat.
  if (options.repeat) {
    for (const auto& [port, portTally] : ports) screen.Info(run::StationLine(port, portTally));
  }
  const std::string line = run::TallyLine(tally);
  if (status == run::ExitOk) {
    screen.Info(line);
  } else {
    screen.Failure(line);
  }
  screen.Json(SummaryObject(tally, status, ports));
  return status;
}

// A lot that has its good boards already: nothing is programmed.
int SayLotComplete(Screen& screen, const run::Lot& lot) {
  const Message complete{run::LotText(lot) + ": the lot is complete; nothing is programmed", "qvr-program",
                         MessageIcon::Information};
  screen.Json(MessageObject("", complete));
  screen.Info(complete.text);
  // An empty tally and no ports: nothing was run.
  screen.Json(SummaryObject({}, run::ExitOk, {}));
  return run::ExitOk;
}

}  // namespace

int ProgramFile(const Options& options, const run::RecordSettings& recordSettings,
                const run::Production& production, Console console) {
  const std::atomic<bool>& interrupted = run::CatchInterrupts();
  const bool several = options.ports.size() > 1;
  Screen screen(console.out, console.err, StyleFor(options, console), options.quiet,
                static_cast<int>(options.ports.size()), console.columns);
  ScreenMessages messages(screen);
  Images images;
  LoadReport kernelReport;
  images.Initialize(messages, options.kernel, &kernelReport);
  LoadReport report;
  images.LoadProgram(options.file, &report);
  const run::FileFacts file = run::DescribeFiles(options.file, options.kernel, report);
  // Start-up has said "Can not load 'Velkor.a20'": nothing may be sent, so
  // the tool stops before any prompt or port.
  if (!images.KernelLoaded) {
    return ReportFailureBeforePorts(screen, KernelLoadFailedMessage(),
                                    LoadFailureWhere(options.kernel, kernelReport), run::ExitKernelNotLoaded,
                                    options, file);
  }
  // Unlike the kernel case, this message has not been shown yet, so it is shown and emitted here
  // before the failure result.
  if (!images.FileLoaded) {
    const Message message = LoadFailedMessage(images.LoadStatus);
    screen.Failure(message.text);
    screen.Json(MessageObject(SinglePort(options), message));
    return ReportFailureBeforePorts(screen, message, LoadFailureWhere(options.file, report),
                                    run::ExitStatusFor(images.LoadStatus), options, file);
  }

  std::unique_ptr<run::ReceiptLog> receipts;
  if (!options.logFile.empty()) {
    std::string error;
    receipts = run::ReceiptLog::Open(options.logFile, error);
    if (!receipts) {
      screen.Failure(error);
      return run::ExitFileMissing;
    }
  }
  std::string lotError;
  // A non-empty error means the lot could not be opened; a null lot without an error means there
  // is none.
  const auto lot = run::OpenLot(production, options.logFile, lotError);
  if (!lotError.empty()) {
    screen.Failure(lotError);
    return run::ExitFileMissing;
  }
  if (lot && lot->Complete()) return SayLotComplete(screen, *lot);
  std::optional<run::Refusal> refusal;
  ScreenNotices notices(screen, "");
  // The record is opened only when a target is set; a refusal stops the run like a failed load.
  const auto record = recordSettings.target.empty() ? nullptr
                                                    : run::OpenRecord(recordSettings, file, report, images,
                                                                      notices, interrupted, refusal);
  if (refusal) {
    screen.Failure(refusal->message.text);
    screen.Json(MessageObject(SinglePort(options), refusal->message));
    return ReportFailureBeforePorts(screen, refusal->message, refusal->detail, refusal->exitStatus, options,
                                    file);
  }
  const RunSetup setup{.images = images,
                       .file = file,
                       .screen = screen,
                       .interrupted = interrupted,
                       .trace = options.trace ? &console.err : nullptr,
                       .station = options.repeat,
                       .boards = options.count,
                       .receipts = receipts.get(),
                       .record = record.get(),
                       .production = production,
                       .lot = lot.get(),
                       .slots = options.slots};
  std::vector<std::unique_ptr<PortRun>> runs;
  // Each port's slot index is its position in options.ports, matching the order of slots; the
  // "port: " label and dropping phase lines apply only with several ports.
  for (const std::string& port : options.ports) {
    runs.push_back(std::make_unique<PortRun>(setup, port, static_cast<int>(runs.size()),
                                             several ? port + ": " : "", !several));
  }
  RunAll(runs, screen, options, console.in, interrupted);
  // A receipt counts as failed when the log failed or the record lost one.
  const bool receiptFailed = (receipts && receipts->Failed()) || (record && record->ReceiptLost());
  // Each path in Run reports at least once, so a single port's outcomes are not empty; its last
  // outcome's status is the exit status.
  if (!several && !options.repeat)
    return run::WithReceipts(runs.front()->Outcomes().back().exitStatus, receiptFailed);
  return Summarize(runs, screen, options, interrupted, receiptFailed);
}

int ListPorts(std::ostream& out) {
  // Listing always exits with ExitOk.
  PrintPortTable(ListedPorts(), out);
  return run::ExitOk;
}

}  // namespace qvr::cli
