#include <sys/ioctl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <csignal>
#include <iostream>

#include "cli/CheckCommand.h"
#include "cli/ExitCodes.h"
#include "cli/JobSettings.h"
#include "cli/Options.h"
#include "cli/ProgramCommand.h"
#include "cli/RawArguments.h"
#include "common/Version.h"

using namespace qvr::cli;

namespace {

int TerminalColumns() {
  winsize size{};
  return ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
}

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
  std::signal(SIGPIPE, SIG_IGN);
  const RawArguments arguments(argc, argv);
  std::string error;
  auto options = ParseOptions(arguments.Text(), error);
  if (!options) {
    std::cerr << "qvr-program: " << error << ". Try 'qvr-program --help'.\n";
    return ExitUsage;
  }
  TakeFileNamesAsGiven(*options, arguments);
  if (!options->jobFile.empty() && !TakeJob(*options, error)) {
    std::cerr << "qvr-program: " << error << '\n';
    return ExitUsage;
  }
  switch (options->command) {
    case Command::Help:
      std::cout << HelpText();
      return ExitOk;
    case Command::Version:
      std::cout << qvr::VersionLine("qvr-program");
      return ExitOk;
    case Command::Check: {
      const int status = CheckFile(options->file, std::cout, std::cerr);
      CheckKernel(options->kernel, std::cout, std::cerr);
      return status;
    }
    case Command::ListPorts:
      return ListPorts(std::cout);
    case Command::Program:
      return ProgramFile(*options,
                         {std::cin, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1, TerminalColumns()});
  }
  return ExitUsage;
}
