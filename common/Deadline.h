#pragma once

#include <algorithm>
#include <chrono>

namespace qvr {

// The moment a wait must end, for loops that wait in slices or may be woken
// early: each slice is cut to what is left, and a wait that has run out is
// seen as such only after one last look.
class Deadline {
 public:
  using Clock = std::chrono::steady_clock;

  explicit Deadline(std::chrono::milliseconds within) : end_(Clock::now() + within) {}
  static Deadline In(long long milliseconds) { return Deadline(std::chrono::milliseconds(milliseconds)); }

  // Milliseconds left, rounded up so that a wait of that long reaches the
  // end; 0 once it has passed.
  int LeftMs() const {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end_ - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 1LL << 30));
  }
  // What is left, but no more than `sliceMs`.
  int SliceMs(int sliceMs) const { return std::min(LeftMs(), sliceMs); }
  bool Passed() const { return Clock::now() >= end_; }
  Clock::time_point End() const { return end_; }

 private:
  Clock::time_point end_;
};

}  // namespace qvr
