#include "ProgramCommand.h"

#include <iostream>
#include <optional>

#include "ConsoleFeedback.h"
#include "Downloader.h"
#include "ExitCodes.h"
#include "Images.h"
#include "Interrupts.h"
#include "LoadDiagnostics.h"
#include "PortNames.h"
#include "SerialPort.h"
#include "WireTrace.h"

namespace qvr::cli {

namespace {

int ExitCodeFor(ProgramResult result) {
  switch (result) {
    case ProgramResult::Programmed: return ExitOk;
    case ProgramResult::NoFileLoaded: return ExitNoFileLoaded;
    case ProgramResult::KernelNotLoaded: return ExitKernelNotLoaded;
    case ProgramResult::CannotOpenPort: return ExitCannotOpenPort;
    case ProgramResult::NoResponse: return ExitNoResponse;
    case ProgramResult::IllegalResponse: return ExitIllegalResponse;
    case ProgramResult::EraseError: return ExitEraseError;
    case ProgramResult::ProgrammingError: return ExitProgrammingError;
    case ProgramResult::OutOfStep: return ExitProgrammingError;
    case ProgramResult::NoAcknowledge: return ExitNoAcknowledge;
    case ProgramResult::PortFailure: return ExitPortError;
    case ProgramResult::Interrupted: break;
  }
  return ExitInterrupted;
}

bool LoadProgram(Images& images, const std::string& fileName, std::ostream& err) {
  LoadReport report;
  images.LoadProgram(fileName, &report);
  if (!images.FileLoaded) PrintLoadFailure(fileName, images.LoadStatus, report, err);
  return images.FileLoaded;
}

}  // namespace

int ProgramFile(const Options& options, Console console) {
  const std::atomic<bool>& interrupted = CatchInterrupts();
  ConsoleFeedback feedback(console.in, console.out, console.err,
                           {.assumeReset = options.assumeReset,
                            .progressBar = console.errIsTerminal && !options.trace});
  Images images;
  LoadReport kernelReport;
  images.Initialize(feedback, options.kernel, &kernelReport);
  // Start-up has said "Can not load 'Velkor.a20'"; stop before any prompt or port.
  if (!images.KernelLoaded) {
    PrintLoadPlace(options.kernel, kernelReport, console.err);
    return ExitKernelNotLoaded;
  }
  if (!LoadProgram(images, options.file, console.err)) return cli::ExitCodeFor(images.LoadStatus);

  Downloader downloader(images, feedback);
  downloader.ComPort1.SetPort(options.port);
  downloader.SetInterruptFlag(&interrupted);
  std::optional<WireTrace> trace;
  if (options.trace) downloader.SetWireObserver(&trace.emplace(console.err));

  const ProgramResult result = downloader.ProgramDevice();
  if (result == ProgramResult::CannotOpenPort) console.err << downloader.ComPort1.OpenError() << '\n';
  if (result == ProgramResult::Interrupted) console.err << "Interrupted; " << options.port << " closed\n";
  return ExitCodeFor(result);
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
