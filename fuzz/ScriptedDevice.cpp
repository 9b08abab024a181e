#include "fuzz/ScriptedDevice.h"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <chrono>

#include "download/Wire.h"

namespace qvr::fuzz {

namespace {

using namespace std::chrono_literals;

constexpr auto Slice = 5ms;

std::uint8_t RightAnswer(ReplyPoint point, std::uint8_t byte) {
  switch (point.phase) {
    case Phase::Probe:
      return 0x00;
    case Phase::Sync:
      return SyncReply;
    case Phase::Length:
    case Phase::Kernel:
      return byte;  // the device echoes the kernel
    case Phase::Erase:
      return EraseDone;
    case Phase::Record:
      return RecordAccepted;
  }
  return byte;
}

// False when a stop came first.
bool Sleep(int ms, const std::stop_token& stop) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    if (stop.stop_requested()) return false;
    std::this_thread::sleep_for(Slice);
  }
  return true;
}

}  // namespace

ScriptedDevice::ScriptedDevice(const DeviceScript& script)
    : script_(script), path_(pty_.SlavePath()), thread_([this](std::stop_token stop) { Serve(stop); }) {}

DeviceLog ScriptedDevice::Finish() {
  thread_.request_stop();
  thread_.join();
  return std::move(log_);
}

// After a stop the line is read dry once more, without answering, so that
// the log holds every byte the host sent.
void ScriptedDevice::Serve(std::stop_token stop) {
  std::array<std::uint8_t, 512> buffer;
  while (!hungUp_) {
    const bool stopping = stop.stop_requested();
    pollfd entry{pty_.MasterFd(), POLLIN, 0};
    ::poll(&entry, 1, stopping ? 0 : static_cast<int>(Slice.count()));
    const ssize_t count = ::read(pty_.MasterFd(), buffer.data(), buffer.size());
    if (count <= 0 && stopping) return;
    for (ssize_t i = 0; i < count && !hungUp_; ++i) Take(buffer[static_cast<std::size_t>(i)], stop);
  }
}

void ScriptedDevice::Take(std::uint8_t byte, const std::stop_token& stop) {
  log_.wire.push_back(byte);
  const std::vector<ReplyPoint> points = log_.parsed.Feed(byte);
  for (std::size_t i = 0; i < points.size() && !hungUp_; ++i) {
    // Only the byte's first question binds the host: it waits for the erase
    // result only once the last kernel byte's echo came in time.
    if (stop.stop_requested()) {
      if (i == 0) log_.askedAfterTheEnd.push_back(points[i]);
      return;
    }
    if (!Answer(points[i], byte, stop)) return;
  }
}

bool ScriptedDevice::Answer(ReplyPoint point, std::uint8_t byte, const std::stop_token& stop) {
  const Action action = script_.At(point);
  log_.answers.emplace_back(point, action);
  if (action.move == Move::HangUp) {
    pty_.HangUp();
    hungUp_ = true;
    return false;
  }
  if (action.move == Move::Silent || !Sleep(action.delayMs, stop)) return false;
  const std::uint8_t reply = action.value.value_or(RightAnswer(point, byte));
  // A one-byte reply always fits the pty's buffer; a host that has gone is no loss.
  [[maybe_unused]] const ssize_t written = ::write(pty_.MasterFd(), &reply, 1);
  return action.delayMs < WaitMs(point);
}

}  // namespace qvr::fuzz
