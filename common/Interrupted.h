#pragma once

#include <atomic>
#include <stdexcept>

namespace qvr {

// The user asked to stop (Ctrl-C, SIGTERM, closing the console) while a port
// was being opened or a device programmed. Every wait looks at the flag.
class Interrupted : public std::runtime_error {
 public:
  Interrupted() : std::runtime_error("interrupted") {}
};

// The flag a signal handler or another thread sets; none: never interrupted.
using InterruptFlag = const std::atomic<bool>*;

inline void ThrowIfInterrupted(InterruptFlag flag) {
  if (flag && flag->load()) throw Interrupted();
}

}  // namespace qvr
