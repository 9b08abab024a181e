#pragma once

#include <atomic>
#include <iosfwd>

namespace qvr::run {

// Turns SIGINT, SIGTERM and SIGHUP into a flag that every download looks at
// between bytes, so the ports are closed before the program exits.
const std::atomic<bool>& CatchInterrupts();

// The signal that stopped the run; 0 when none did.
int StopSignal();

// Waits until the user presses Enter on `in`; false when the user
// interrupted instead (or `in` ended after an interrupt).
bool WaitForEnter(std::istream& in, const std::atomic<bool>& interrupted);

// Keeps the stop signals off the calling thread, so that they reach the main
// thread and end its wait for Enter.
void BlockInterruptsInThisThread();

}  // namespace qvr::run
