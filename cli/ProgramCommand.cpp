#include "ProgramCommand.h"

#include <iostream>
#include <latch>

#include "ExitCodes.h"
#include "FileDigest.h"
#include "Images.h"
#include "Interrupts.h"
#include "LoadDiagnostics.h"
#include "LoadMessages.h"
#include "PortNames.h"
#include "PortRun.h"
#include "ProgramMessages.h"
#include "SerialPort.h"

namespace qvr::cli {

namespace {

// Messages from loading the kernel, before any port is in play.
class ScreenMessages : public Feedback {
 public:
  explicit ScreenMessages(Screen& screen) : screen_(screen) {}
  void ShowMessage(const Message& message) override {
    screen_.Json(MessageObject("", message));
    if (message.icon == MessageIcon::Error) {
      screen_.Failure(message.text);
    } else {
      screen_.Info(message.text);
    }
  }
  void SetProgressMax(int) override {}
  void SetProgressPosition(int) override {}

 private:
  Screen& screen_;
};

OutputStyle StyleFor(const Options& options, const Console& console) {
  if (options.json) return OutputStyle::Json;
  return console.errIsTerminal && !options.trace ? OutputStyle::Terminal : OutputStyle::Plain;
}

int ReportLoadFailure(Screen& screen, const Images& images, const LoadReport& report, const Options& options,
                      const FileFacts& file) {
  const Message message = LoadFailedMessage(images.LoadStatus);
  const std::string where = LoadFailureWhere(options.file, report);
  screen.Failure(message.text);
  screen.Failure(where);
  screen.Json(MessageObject(options.port, message));
  Outcome outcome{.port = options.port,
                  .exitStatus = ExitCodeFor(images.LoadStatus),
                  .message = message,
                  .detail = where};
  screen.Json(ResultObject(outcome, file));
  return outcome.exitStatus;
}

// Once for all ports: the user resets the devices into bootstrap mode. False
// when the user interrupted instead.
bool AskForReset(Screen& screen, const Options& options, std::istream& in,
                 const std::atomic<bool>& interrupted) {
  const Message reset = ResetMessage();
  screen.Json(MessageObject("", reset));
  if (options.assumeReset) {
    screen.Info(reset.text);
    return !interrupted;
  }
  screen.Prompt(reset.text);
  screen.Prompt("Press Enter when the device is in bootstrap mode.");
  std::string line;
  std::getline(in, line);
  return !interrupted;
}

}  // namespace

int ProgramFile(const Options& options, Console console) {
  const std::atomic<bool>& interrupted = CatchInterrupts();
  Screen screen(console.out, console.err, StyleFor(options, console), options.quiet, 1, console.columns);
  ScreenMessages messages(screen);
  Images images;
  images.Initialize(messages);
  LoadReport report;
  images.LoadProgram(options.file, &report);
  const FileFacts file{options.file, FileSha256(options.file)};
  if (!images.FileLoaded) return ReportLoadFailure(screen, images, report, options, file);

  const RunSetup setup{images, file, screen, interrupted, options.trace ? &console.err : nullptr};
  PortRun run(setup, options.port, 0, "", true);
  std::latch opened(1);
  std::promise<bool> go;
  run.Start(opened, go.get_future().share());
  opened.wait();
  go.set_value(run.PortOpen() && AskForReset(screen, options, console.in, interrupted));
  run.Wait();
  return run.Outcomes().back().exitStatus;
}

int ListPorts(std::ostream& out) {
  for (const PortDescription& port : AvailablePorts()) {
    out << port.device << (port.description.empty() ? "" : "  " + port.description) << '\n';
  }
  for (const char* name : {"COM1", "COM2", "COM3", "COM4"}) {
    out << name << " is " << DeviceForPort(name) << '\n';
  }
  return ExitOk;
}

}  // namespace qvr::cli
