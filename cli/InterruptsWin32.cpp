#include <windows.h>

#include "cli/ExitCodes.h"
#include "cli/Interrupts.h"
#include "common/Win32Handle.h"

namespace qvr::cli {

namespace {

// Windows gives a program this long after its console closes, then ends it.
constexpr DWORD CloseGraceMs = 5000;

std::atomic<bool> interrupted{false};
std::atomic<int> stopStatus{0};
Win32Handle mainThread;

bool ConsoleWentAway(DWORD event) {
  return event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
}

// Runs on a thread of its own, which Windows starts for each event.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  int none = 0;
  stopStatus.compare_exchange_strong(none, ConsoleWentAway(event) ? ExitHungUp : ExitInterrupted);
  interrupted.store(true);
  // The wait for Enter is a read of the console that Ctrl-C alone may not end.
  ::CancelSynchronousIo(mainThread.Get());
  // Returning lets Windows end the program at once after a closed console:
  // hold it until the downloads have closed their ports and main returns.
  if (ConsoleWentAway(event)) ::Sleep(CloseGraceMs);
  return TRUE;
}

}  // namespace

const std::atomic<bool>& CatchInterrupts() {
  HANDLE thread = nullptr;
  ::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentThread(), ::GetCurrentProcess(), &thread, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
  mainThread.Reset(thread);
  ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
  return interrupted;
}

int InterruptedStatus() {
  const int status = stopStatus.load();
  return status == 0 ? ExitInterrupted : status;
}

// Console events come on threads of their own; no thread needs keeping them off.
void BlockInterruptsInThisThread() {}

}  // namespace qvr::cli
