#pragma once

#include <atomic>

namespace qvr::cli {

// Turns SIGINT, SIGTERM and SIGHUP into a flag that the download looks at
// between bytes, so the port is closed before the program exits.
const std::atomic<bool>& CatchInterrupts();

}  // namespace qvr::cli
