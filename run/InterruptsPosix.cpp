#include <pthread.h>
#include <signal.h>

#include <istream>
#include <string>

#include "run/Interrupts.h"

namespace qvr::run {

namespace {

constexpr int StopSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<bool> interrupted{false};
std::atomic<int> stopSignal{0};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

void OnSignal(int signal) {
  int none = 0;
  stopSignal.compare_exchange_strong(none, signal);
  interrupted.store(true);
}

}  // namespace

const std::atomic<bool>& CatchInterrupts() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a wait for Enter must end when the user interrupts.
  action.sa_flags = 0;
  for (const int signal : StopSignals) sigaction(signal, &action, nullptr);
  return interrupted;
}

int StopSignal() { return stopSignal.load(); }

// A stop signal ends the read (no SA_RESTART), as does the end of `in`.
bool WaitForEnter(std::istream& in, const std::atomic<bool>& interrupted) {
  std::string line;
  std::getline(in, line);
  return !interrupted;
}

void BlockInterruptsInThisThread() {
  sigset_t signals;
  sigemptyset(&signals);
  for (const int signal : StopSignals) sigaddset(&signals, signal);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

}  // namespace qvr::run
