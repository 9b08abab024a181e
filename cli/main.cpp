#include <unistd.h>

#include <QCoreApplication>
#include <iostream>

#include "CheckCommand.h"
#include "ExitCodes.h"
#include "Options.h"
#include "ProgramCommand.h"

using namespace qvr::cli;

int main(int argc, char** argv) {
  std::string error;
  const auto options = ParseOptions({argv + 1, argv + argc}, error);
  if (!options) {
    std::cerr << "qvr-program: " << error << "\nTry 'qvr-program --help'.\n";
    return ExitUsage;
  }
  // The serial port needs Qt's application object for its event plumbing.
  QCoreApplication application(argc, argv);
  switch (options->command) {
    case Command::Help:
      std::cout << UsageText;
      return ExitOk;
    case Command::Version:
      std::cout << "qvr-program (QVR Download) 2.00\n";
      return ExitOk;
    case Command::Check: {
      const int status = CheckFile(options->file, std::cout, std::cerr);
      CheckKernel(options->kernel, std::cout, std::cerr);
      return status;
    }
    case Command::ListPorts:
      return ListPorts(std::cout);
    case Command::Program:
      return ProgramFile(*options, {std::cin, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1});
  }
  return ExitUsage;
}
