#include <windows.h>

#include <chrono>
#include <memory>
#include <thread>

#include "run/Interrupts.h"

namespace qvr::run {

namespace {

// Windows gives a program this long after its console closes, then ends it.
constexpr DWORD CloseGraceMs = 5000;
// How often the wait for Enter looks at the interrupt flag.
constexpr std::chrono::milliseconds EnterPollInterval(50);
// Ctrl-C, Ctrl-Break and closing the console all end a download as the
// Linux SIGINT does: exit status 130.
constexpr int InterruptSignal = 2;

std::atomic<bool> interrupted{false};
std::atomic<int> stopSignal{0};

bool ConsoleWentAway(DWORD event) {
  return event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
}

// Runs on a thread of its own, which Windows starts for each event.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  int none = 0;
  stopSignal.compare_exchange_strong(none, InterruptSignal);
  interrupted.store(true);
  // Returning lets Windows end the program at once after a closed console:
  // hold it until the downloads have closed their ports and main returns.
  if (ConsoleWentAway(event)) ::Sleep(CloseGraceMs);
  return TRUE;
}

// Reads standard input up to a line end, or to its end or failure.
void ReadLine(HANDLE input) {
  char c = 0;
  DWORD read = 0;
  while (::ReadFile(input, &c, 1, &read, nullptr) && read == 1 && c != '\n') {
  }
}

}  // namespace

const std::atomic<bool>& CatchInterrupts() {
  ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
  return interrupted;
}

// Neither Ctrl-C nor a cancelled read ends a read of a pipe for sure, so the
// line is read on a thread of its own while this one looks at the flag. The
// reader reads the handle itself, not `in`: left blocked at exit, it holds
// no lock of the C library's. It ends with the program.
bool WaitForEnter(std::istream&, const std::atomic<bool>& stop) {
  const auto entered = std::make_shared<std::atomic<bool>>(false);
  std::thread([entered, input = ::GetStdHandle(STD_INPUT_HANDLE)] {
    ReadLine(input);
    entered->store(true);
  }).detach();
  while (!entered->load() && !stop.load()) std::this_thread::sleep_for(EnterPollInterval);
  return !stop.load();
}

int StopSignal() { return stopSignal.load(); }

// Console events come on threads of their own; no thread needs keeping them off.
void BlockInterruptsInThisThread() {}

}  // namespace qvr::run
