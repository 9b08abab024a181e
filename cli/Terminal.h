#pragma once

namespace qvr::cli {

// Whether standard error is a terminal that takes the live lines' escapes
// (on Windows, a console made to take them, and to show UTF-8).
bool ErrorsGoToTerminal();

// The width of that terminal; 80 when it does not say.
int TerminalColumns();

}  // namespace qvr::cli
