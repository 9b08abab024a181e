/*
 * Waits in short slices that end early once the stop flag is set, and reopens a port that went
 * away.
 */
#include "run/FixtureWaits.h"

#include <chrono>
#include <thread>

#include "common/Deadline.h"
#include "common/Interrupted.h"

namespace qvr::run {

bool SleepUnlessStopped(int milliseconds, const std::atomic<bool>& stop) {
  const Deadline end = Deadline::In(milliseconds);
  while (!end.Passed()) {
    if (stop) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(end.SliceMs(50)));
  }
  return !stop;
}

bool ReopenWhenBack(ComPort& port, const std::atomic<bool>& stop) {
  for (;;) {
    if (!SleepUnlessStopped(PortRetryMs, stop)) return false;
    try {
      port.Open();
    } catch (const Interrupted&) {
      return false;
    }
    // An Open that returns without connecting is tried again after the next sleep.
    if (port.Connected()) return true;
  }
}

}  // namespace qvr::run
