#include <QCoreApplication>
#include <iostream>

#include "cli/CheckCommand.h"
#include "cli/ExitCodes.h"
#include "cli/Options.h"
#include "cli/ProgramCommand.h"
#include "cli/Terminal.h"
#include "common/Version.h"

using namespace qvr::cli;

int main(int argc, char** argv) {
  // The serial port needs Qt's application object for its event plumbing.
  QCoreApplication application(argc, argv);
  std::string error;
  // Qt's own copy: on Windows it holds the wide command line, "Ä.a20" whatever the code page.
  const auto options = ParseOptions(QCoreApplication::arguments(), error);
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
      return status;
    }
    case Command::ListPorts:
      return ListPorts(std::cout);
    case Command::Program:
      return ProgramFile(*options, {std::cin, std::cout, std::cerr, ErrorsGoToTerminal(), TerminalColumns()});
  }
  return ExitUsage;
}
