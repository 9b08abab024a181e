/*
 * Asks the system, through standard error's descriptor, whether it is a terminal and how wide it
 * is, using 80 when no width is reported.
 */
#include <sys/ioctl.h>
#include <unistd.h>

#include "cli/Terminal.h"

namespace qvr::cli {

bool ErrorsGoToTerminal() { return ::isatty(STDERR_FILENO) == 1; }

int TerminalColumns() {
  winsize size{};
  return ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
}

}  // namespace qvr::cli
