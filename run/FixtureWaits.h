#pragma once

#include <atomic>

#include "ports/ComPort.h"

namespace qvr::run {

// How long a fixture waits between tries of a port that went away.
inline constexpr int PortRetryMs = 1000;

// After a failed board, the next board is probed this much later, so that
// the same board is not tried again unnoticed.
inline constexpr int FailedBoardPauseSeconds = 5;

// How long a fixture waits between two looks for the board it programmed,
// and how many looks in a row must go unanswered before it counts as empty.
inline constexpr int RemovalProbeGapMs = 250;
inline constexpr int UnansweredProbesForRemoval = 2;

// Sleeps `milliseconds`, looking at `stop` in between; false once it is set.
bool SleepUnlessStopped(int milliseconds, const std::atomic<bool>& stop);

// Tries `port` every PortRetryMs until it opens: an adapter plugged in again,
// a server back. False when `stop` was set meanwhile.
bool ReopenWhenBack(ComPort& port, const std::atomic<bool>& stop);

}  // namespace qvr::run
