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
//
// Paced at a baud rate, the line behaves like a real one at 10 bits a byte:
// a byte from the host counts as received only once its time on the line is
// over, and a reply reaches the host only once it would have fully arrived.
// Bytes queue in each direction, each starting when the one before ended.
class HostLine {
 public:
  using Duration = std::chrono::milliseconds;

  // `baud` 0 passes every byte at once.
  HostLine(int masterFd, std::stop_token stop, Duration replyDelay, int baud = 0);

  // The next byte from the host, or nullopt after `timeout` of silence;
  // without a timeout, waits until a byte comes or a stop is requested.
  std::optional<std::uint8_t> Read(std::optional<Duration> timeout);

  // Sends one byte after the reply delay.
  void Reply(std::uint8_t byte);
  // Sends the bytes after the reply delay, in one write where the pty takes
  // them all, so the host finds them together.
  void Reply(std::span<const std::uint8_t> bytes);

  void Pause(Duration duration);

  // True when the host has sent a byte the device has not read yet.
  bool HasInput() const;

 private:
  using Clock = std::chrono::steady_clock;

  // Waits until a byte that goes on the line now, or when `lineFree` if
  // later or if it was `queued` behind the one before, has crossed it, and
  // moves `lineFree` past it.
  void CrossLine(Clock::time_point& lineFree, bool queued = false);
  void PauseUntil(Clock::time_point end);
  std::optional<std::uint8_t> TryRead();
  // How many leading bytes were taken; 0 if they must be retried later.
  std::size_t TryWrite(std::span<const std::uint8_t> bytes);
  // Writes every byte of `bytes`, waiting while the pty is full.
  void WriteAll(std::span<const std::uint8_t> bytes);
  void WaitFor(short events, Duration limit);
  void ThrowIfStopped() const;

  int fd_;
  std::stop_token stop_;
  Duration replyDelay_;
  Clock::duration byteTime_{};  // zero when not paced
  Clock::time_point fromHostFree_;
  Clock::time_point toHostFree_;
};

}  // namespace qvr::sim
