#include "common/Deadline.h"
#include "download/Downloader.h"
#include "download/Interrupted.h"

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
  const Deadline deadline = Deadline::In(timeoutMs);
  CheckInterrupt();
  for (;;) {
    if (const auto byte = ComPort1.Read(deadline.SliceMs(WaitSliceMs))) {
      RxError = RxResult::Received;
      run_.reply = byte;
      if (observer_) observer_->Received(*byte);
      return *byte;
    }
    if (deadline.Passed()) break;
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

// A probe that timed out may still be answered, late, while the host has
// moved on: the device answered the probe it got an answer for, and the
// earlier ones too, each a little after the host stopped waiting. Nothing
// on the wire tells such a reply apart from the answer to a later byte; but
// the host knows how many probes went unanswered, so it knows how many bytes
// may still come that belong to no later byte. Until the erase result, a
// byte waiting before the sync byte goes out, and a byte read where 0xAA is
// awaited (the sync reply, the erase result) that is not 0xAA, is taken for
// one of those replies and dropped, as long as any are owed. The kernel
// bytes' replies are never examined, so a late reply among them only shifts
// them by one, and the erase wait drops the byte it pushed there. What the
// host sends, in which order, and every time-out stay as they are.
void Downloader::DropLateProbeReplies() {
  for (; lateProbeReplies_ > 0; --lateProbeReplies_) {
    if (!TakeWaitingByte()) return;
  }
}

// A byte the device sent that is already waiting; no wait for one.
std::optional<std::uint8_t> Downloader::TakeWaitingByte() {
  CheckInterrupt();
  const auto byte = ComPort1.Read(0);
  if (byte && observer_) observer_->Received(*byte);
  return byte;
}

std::uint8_t Downloader::AwaitReply(std::uint16_t timeoutMs, std::uint8_t awaited) {
  const Deadline deadline = Deadline::In(timeoutMs);
  std::uint8_t reply = Rx(timeoutMs);
  while (RxError == RxResult::Received && reply != awaited && lateProbeReplies_ > 0) {
    --lateProbeReplies_;
    const int left = deadline.LeftMs();
    if (left <= 0) break;
    const std::uint8_t next = Rx(static_cast<std::uint16_t>(left));
    // When nothing else comes, the byte that did come is the answer after all.
    if (RxError != RxResult::Received) {
      RxError = RxResult::Received;
      break;
    }
    reply = next;
  }
  return reply;
}

}  // namespace qvr
