#include <QCoreApplication>
#include <csignal>
#include <iostream>

#include "cli/CheckCommand.h"
#include "cli/JobSettings.h"
#include "cli/Options.h"
#include "cli/ProgramCommand.h"
#include "cli/RawArguments.h"
#include "cli/RecordOptions.h"
#include "cli/ReportCommand.h"
#include "cli/SerialCheck.h"
#include "cli/Terminal.h"
#include "common/Version.h"
#include "run/ExitCodes.h"

using namespace qvr::cli;

namespace {

// File names go to the system as the bytes the user gave.
void TakeFileNamesAsGiven(Options& options, const RawArguments& arguments) {
  options.file = arguments.Bytes(options.file);
  options.kernel = arguments.Bytes(options.kernel);
  options.logFile = arguments.Bytes(options.logFile);
  options.jobFile = arguments.Bytes(options.jobFile);
}

}  // namespace

int main(int argc, char** argv) {
  // The serial port needs Qt's application object for its event plumbing.
  QCoreApplication application(argc, argv);
  // A reader that goes away (qvr-program | head) must not end a download
  // half-way or lose a receipt: writes to it fail instead, and are let go.
  // Windows has no such signal: there they fail already.
#ifdef SIGPIPE
  std::signal(SIGPIPE, SIG_IGN);
#endif
  const RawArguments arguments(argc, argv);
  std::string error;
  auto options = ParseOptions(arguments.Text(), error);
  if (!options) {
    std::cerr << "qvr-program: " << error << ". Try 'qvr-program --help'.\n";
    return qvr::run::ExitUsage;
  }
  TakeFileNamesAsGiven(*options, arguments);
  if (options->command == Command::Program && options->jobFile.empty()) {
    if (const auto fault = SharedFileFault(*options)) {
      std::cerr << "qvr-program: " << *fault << ". Try 'qvr-program --help'.\n";
      return qvr::run::ExitUsage;
    }
  }
  qvr::run::RecordSettings record = RecordSettingsOf(*options);
  qvr::run::Production production{.operatorName = options->operatorName};
  if (!options->jobFile.empty() && !TakeJob(*options, record, production, error)) {
    std::cerr << "qvr-program: " << error << '\n';
    return qvr::run::ExitUsage;
  }
  switch (options->command) {
    case Command::Help:
      std::cout << HelpText();
      return qvr::run::ExitOk;
    case Command::Version:
      std::cout << qvr::VersionLine("qvr-program");
      return qvr::run::ExitOk;
    case Command::Check: {
      const int status = CheckFile(options->file, std::cout, std::cerr);
      CheckKernel(options->kernel, std::cout, std::cerr);
      if (status != qvr::run::ExitOk || !options->serial) return status;
      return CheckSerial(*options, std::cout, std::cerr);
    }
    case Command::ListPorts:
      return ListPorts(std::cout);
    case Command::Report:
      return ReportRecord(*options, std::cout, std::cerr);
    case Command::Program:
      return ProgramFile(*options, record, production,
                         {std::cin, std::cout, std::cerr, ErrorsGoToTerminal(), TerminalColumns()});
  }
  return qvr::run::ExitUsage;
}
