#include <algorithm>
#include <chrono>

#include "Downloader.h"
#include "PortError.h"

namespace qvr {

namespace {
// A long wait for the device is cut into slices this long, to look at the
// interrupt flag and let the window repaint in between.
constexpr int WaitSliceMs = 50;
}  // namespace

void Downloader::CheckInterrupt() const {
  if (interrupt_ && interrupt_->load()) throw Interrupted();
}

void Downloader::Tx(std::uint8_t byte) {
  CheckInterrupt();
  ComPort1.Write(byte);
  ++run_.bytesSent;
  if (observer_) observer_->Sent(byte);
}

std::uint8_t Downloader::Rx(std::uint16_t timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  CheckInterrupt();
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    const int wait = static_cast<int>(std::clamp<long long>(left, 0, WaitSliceMs));
    if (const auto byte = ComPort1.Read(wait)) {
      RxError = RxResult::Received;
      run_.reply = byte;
      if (observer_) observer_->Received(*byte);
      return *byte;
    }
    if (Clock::now() >= deadline) break;
    feedback_.Waiting();
    CheckInterrupt();
  }
  RxError = RxResult::TimeOut;
  run_.reply.reset();
  if (observer_) observer_->TimedOut(timeoutMs);
  return 0;
}

void Downloader::EnterPhase(Phase phase, int steps) {
  run_.phase = phase;
  feedback_.PhaseStarted(phase, steps);
}

}  // namespace qvr
