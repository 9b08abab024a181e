#include <sys/ioctl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <iostream>

#include "cli/CheckCommand.h"
#include "cli/ExitCodes.h"
#include "cli/Options.h"
#include "cli/ProgramCommand.h"
#include "cli/ReportCommand.h"
#include "cli/SerialCheck.h"
#include "common/Version.h"

using namespace qvr::cli;

namespace {

int TerminalColumns() {
  winsize size{};
  return ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
}

QStringList Arguments(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  return arguments;
}

}  // namespace

int main(int argc, char** argv) {
  // The serial port needs Qt's application object for its event plumbing.
  QCoreApplication application(argc, argv);
  std::string error;
  const auto options = ParseOptions(Arguments(argc, argv), error);
  if (!options) {
    std::cerr << "qvr-program: " << error << ". Try 'qvr-program --help'.\n";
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
      if (status != ExitOk || !options->serial) return status;
      return CheckSerial(*options, std::cout, std::cerr);
    }
    case Command::ListPorts:
      return ListPorts(std::cout);
    case Command::Report:
      return ReportRecord(*options, std::cout, std::cerr);
    case Command::Program:
      return ProgramFile(*options,
                         {std::cin, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1, TerminalColumns()});
  }
  return ExitUsage;
}
