#pragma once

#include <atomic>

#include "ports/ComPort.h"

namespace qvr::run {

// A station waits this long between tries of a port that went away.
inline constexpr int PortRetryMs = 1000;

// Sleeps `milliseconds`, looking at `stop` in between; false once it is set.
bool SleepUnlessStopped(int milliseconds, const std::atomic<bool>& stop);

// Tries `port` every PortRetryMs until it opens: an adapter plugged in again,
// a server back. False when `stop` was set meanwhile.
bool ReopenWhenBack(ComPort& port, const std::atomic<bool>& stop);

}  // namespace qvr::run
