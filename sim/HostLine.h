#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>

namespace qvr::sim {

// Thrown out of HostLine calls once a stop is requested, so a session unwinds
// from wherever it is waiting.
struct StopRequested {};

// The device's end of the serial line: byte reads with time-outs and replies
// with the configured delay. Every wait is cut into short slices so a stop
// request is honoured within one slice. Does not own the descriptor.
class HostLine {
 public:
  using Duration = std::chrono::milliseconds;

  HostLine(int masterFd, std::stop_token stop, Duration replyDelay);

  // The next byte from the host, or nullopt after `timeout` of silence;
  // without a timeout, waits until a byte comes or a stop is requested.
  std::optional<std::uint8_t> Read(std::optional<Duration> timeout);

  // Sends one byte after the reply delay.
  void Reply(std::uint8_t byte);
  // Sends the bytes after the reply delay, in one write where the pty takes
  // them all, so the host finds them together.
  void Reply(std::span<const std::uint8_t> bytes);

  void Pause(Duration duration);

 private:
  std::optional<std::uint8_t> TryRead();
  // How many leading bytes were taken; 0 if they must be retried later.
  std::size_t TryWrite(std::span<const std::uint8_t> bytes);
  void WaitFor(short events, Duration limit);
  void ThrowIfStopped() const;

  int fd_;
  std::stop_token stop_;
  Duration replyDelay_;
};

}  // namespace qvr::sim
