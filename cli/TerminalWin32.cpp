#include <windows.h>

#include "cli/Terminal.h"

namespace qvr::cli {

// A console of Windows 10 and later draws ECMA-48 escapes once asked to.
bool ErrorsGoToTerminal() {
  const HANDLE errors = ::GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (!::GetConsoleMode(errors, &mode)) return false;
  ::SetConsoleOutputCP(CP_UTF8);
  return ::SetConsoleMode(errors, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

int TerminalColumns() {
  CONSOLE_SCREEN_BUFFER_INFO screen{};
  if (!::GetConsoleScreenBufferInfo(::GetStdHandle(STD_ERROR_HANDLE), &screen)) return 80;
  return screen.srWindow.Right - screen.srWindow.Left + 1;
}

}  // namespace qvr::cli
