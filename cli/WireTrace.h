#pragma once

#include <chrono>
#include <ostream>

#include "download/WireObserver.h"

namespace qvr::cli {

// One line per byte on the wire: seconds since the start, direction, value.
class WireTrace : public WireObserver {
 public:
  explicit WireTrace(std::ostream& out) : out_(out), start_(std::chrono::steady_clock::now()) {}

  void Sent(std::uint8_t byte) override { Line("> ", byte); }
  void Received(std::uint8_t byte) override { Line("< ", byte); }
  void TimedOut(int timeoutMs) override;

 private:
  void Stamp();
  void Line(const char* direction, std::uint8_t byte);

  std::ostream& out_;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace qvr::cli
