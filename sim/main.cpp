// qvr-sim: a QVR-family device on a pseudo-terminal, for testing the
// downloader without hardware. See --help.

#include <signal.h>

#include <ctime>
#include <iostream>
#include <optional>
#include <stop_token>
#include <thread>

#include "common/Version.h"
#include "sim/DeviceSimulator.h"
#include "sim/Pty.h"
#include "sim/SimOptions.h"
#include "sim/Symlink.h"

namespace {

using namespace qvr::sim;

sigset_t StopSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  return signals;
}

// Turns SIGINT/SIGTERM into a stop request. The signals are blocked in every
// thread and collected here, so no code runs inside a signal handler.
void WatchStopSignals(std::stop_token self, std::stop_source simulator) {
  const sigset_t signals = StopSignals();
  const timespec slice{0, 100'000'000};
  while (!self.stop_requested()) {
    if (::sigtimedwait(&signals, nullptr, &slice) > 0) {
      simulator.request_stop();
      return;
    }
  }
}

int Run(const SimOptions& options) {
  const sigset_t signals = StopSignals();
  ::pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  Pty pty;
  std::optional<Symlink> link;
  if (!options.linkPath.empty()) {
    link.emplace(options.linkPath, pty.SlavePath());
  }
  std::cout << "qvr-sim: device on " << pty.SlavePath() << std::endl;

  std::stop_source stop;
  const std::jthread watcher(WatchStopSignals, stop);
  return DeviceSimulator(options).Serve(pty, stop.get_token());
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const CommandLine line = ParseSimOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (line.showHelp) {
      std::cout << SimUsage();
      return 0;
    }
    if (line.showVersion) {
      std::cout << qvr::VersionLine("qvr-sim");
      return 0;
    }
    return Run(line.options);
  } catch (const OptionError& error) {
    std::cerr << "qvr-sim: " << error.what() << "\nTry 'qvr-sim --help'.\n";
    return 2;
  } catch (const std::exception& error) {
    std::cerr << "qvr-sim: " << error.what() << '\n';
    return 2;
  }
}
