#include "common/Deadline.h"
#include "download/Downloader.h"
#include "common/Interrupted.h"

namespace qvr {

namespace {
// A long wait for the device is cut into slices this long, to look at the
// interrupt flag and let the window repaint in between.
constexpr int WaitSliceMs = 50;
}  // namespace

void Downloader::CheckInterrupt() const { ThrowIfInterrupted(interrupt_); }

void Downloader::Tx(std::uint8_t byte) {
  CheckInterrupt();
  ComPort1.Write(byte);
  ++run_.bytesSent;
  if (observer_) observer_->Sent(byte);
}

std::uint8_t Downloader::Rx(std::uint16_t timeoutMs) {
  const Deadline deadline = Deadline::In(timeoutMs);
  CheckInterrupt();
  for (;;) {
    // Once the deadline has passed the slice is 0: one last look, so that a
    // reply that came in time is taken even when the host was late to look.
    const int slice = deadline.SliceMs(WaitSliceMs);
    if (const auto byte = ComPort1.Read(slice)) {
      RxError = RxResult::Received;
      run_.reply = byte;
      if (observer_) observer_->Received(*byte);
      return *byte;
    }
    if (slice == 0) break;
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

void Downloader::StartProgress(int maximum) {
  progress_ = {.position = 0, .maximum = maximum, .steps = 0};
  feedback_.ShowProgress(progress_);
}

void Downloader::ShowProgress(int position, int steps) {
  progress_.position = position;
  progress_.steps = steps;
  feedback_.ShowProgress(progress_);
}

void Downloader::EndProgress() {
  if (progress_.maximum == 0) return;
  progress_.position = 0;
  feedback_.ShowProgress(progress_);
}

void Downloader::DropLateProbeRepliesBeforeSync() {
  while (lateProbeReplies_.Owed() && TakeWaitingByte()) lateProbeReplies_.Dropped();
}

// A byte the device sent that is already waiting; no wait for one.
std::optional<std::uint8_t> Downloader::TakeWaitingByte() {
  CheckInterrupt();
  const auto byte = ComPort1.Read(0);
  if (byte && observer_) observer_->Received(*byte);
  return byte;
}

std::uint8_t Downloader::AwaitAnswer(std::uint16_t timeoutMs, std::uint8_t answer) {
  const Deadline deadline = Deadline::In(timeoutMs);
  std::optional<std::uint8_t> dropped;
  for (std::uint8_t byte = Rx(timeoutMs); RxError == RxResult::Received;
       byte = Rx(static_cast<std::uint16_t>(deadline.LeftMs()))) {
    if (!lateProbeReplies_.Take(byte, answer)) return byte;
    dropped = byte;
  }
  if (!dropped) return 0;
  // Nothing else came: the byte taken for a late probe reply was the answer after all.
  RxError = RxResult::Received;
  run_.reply = dropped;
  return *dropped;
}

}  // namespace qvr
