#pragma once

#include <iosfwd>

#include "cli/Options.h"
#include "run/Production.h"
#include "run/RecordSettings.h"

namespace qvr::cli {

struct Console {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
  bool errIsTerminal;
  int columns;  // of the terminal, when there is one
};

// Loads the kernel and the program file, then programs the device on the
// chosen port, keeping its boards in the record `record` names, each
// counted toward the lot of `production` and tagged with its operator.
// Returns the exit status.
int ProgramFile(const Options& options, const run::RecordSettings& record, const run::Production& production,
                Console console);

// Lists the machine's serial ports and what COM1..COM4 stand for.
int ListPorts(std::ostream& out);

}  // namespace qvr::cli
