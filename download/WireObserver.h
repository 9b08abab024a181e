#pragma once

#include <cstdint>

namespace qvr {

// Sees every byte that crosses the wire, for tracing a session with a device.
class WireObserver {
 public:
  virtual ~WireObserver() = default;
  virtual void Sent(std::uint8_t byte) = 0;
  virtual void Received(std::uint8_t byte) = 0;
  virtual void TimedOut(int timeoutMs) = 0;
};

}  // namespace qvr
