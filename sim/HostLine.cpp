#include "sim/HostLine.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "sim/SystemError.h"

namespace qvr::sim {

namespace {

constexpr HostLine::Duration WaitSlice{20};

// Errors that only mean "nothing to transfer right now". EIO is among them:
// a master whose slave nobody holds open reports it until the host reopens.
bool IsTransient(int error) {
  return error == EAGAIN || error == EWOULDBLOCK || error == EINTR || error == EIO;
}

}  // namespace

HostLine::HostLine(int masterFd, std::stop_token stop, Duration replyDelay, int baud)
    : fd_(masterFd), stop_(std::move(stop)), replyDelay_(replyDelay) {
  if (baud > 0) {
    byteTime_ = std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(10)) / baud;
  }
}

std::optional<std::uint8_t> HostLine::Read(std::optional<Duration> timeout) {
  const auto start = Clock::now();
  // A byte already waiting when the device comes straight from the one before
  // was queued behind it on the line: it starts when that one ended, not when
  // the device, woken a little late, got to it.
  bool queued = start < fromHostFree_ + byteTime_;
  while (true) {
    ThrowIfStopped();
    if (const auto byte = TryRead()) {
      CrossLine(fromHostFree_, queued);
      return byte;
    }
    queued = false;
    Duration limit = WaitSlice;
    if (timeout) {
      const auto left = *timeout - std::chrono::ceil<Duration>(Clock::now() - start);
      if (left <= Duration::zero()) {
        return std::nullopt;
      }
      limit = std::min(limit, left);
    }
    WaitFor(POLLIN, limit);
  }
}

void HostLine::Reply(std::uint8_t byte) { Reply(std::span(&byte, 1)); }

void HostLine::Reply(std::span<const std::uint8_t> bytes) {
  Pause(replyDelay_);
  if (byteTime_ == Clock::duration::zero()) {
    WriteAll(bytes);
    return;
  }
  // On a paced line each byte takes its own time, the next right after it.
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    CrossLine(toHostFree_, i > 0);
    WriteAll(bytes.subspan(i, 1));
  }
}

void HostLine::WriteAll(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const std::size_t taken = TryWrite(bytes);
    bytes = bytes.subspan(taken);
    if (taken == 0) {
      ThrowIfStopped();
      WaitFor(POLLOUT, WaitSlice);
    }
  }
}

void HostLine::Pause(Duration duration) { PauseUntil(Clock::now() + duration); }

bool HostLine::HasInput() const {
  pollfd entry{fd_, POLLIN, 0};
  return ::poll(&entry, 1, 0) == 1 && (entry.revents & POLLIN) != 0;
}

void HostLine::CrossLine(Clock::time_point& lineFree, bool queued) {
  if (byteTime_ == Clock::duration::zero()) {
    return;
  }
  lineFree = (queued ? lineFree : std::max(lineFree, Clock::now())) + byteTime_;
  PauseUntil(lineFree);
}

void HostLine::PauseUntil(Clock::time_point end) {
  for (auto now = Clock::now(); now < end; now = Clock::now()) {
    ThrowIfStopped();
    std::this_thread::sleep_for(std::min<Clock::duration>(WaitSlice, end - now));
  }
  ThrowIfStopped();
}

std::optional<std::uint8_t> HostLine::TryRead() {
  std::uint8_t byte = 0;
  const ssize_t count = ::read(fd_, &byte, 1);
  if (count == 1) {
    return byte;
  }
  if (count < 0 && !IsTransient(errno)) {
    ThrowErrno("read from pty master");
  }
  return std::nullopt;
}

// With nobody holding the slave open (EIO) the bytes are dropped, as they
// would be on a cable with no host.
std::size_t HostLine::TryWrite(std::span<const std::uint8_t> bytes) {
  const ssize_t count = ::write(fd_, bytes.data(), bytes.size());
  if (count > 0) {
    return static_cast<std::size_t>(count);
  }
  if (count < 0 && errno == EIO) {
    return bytes.size();
  }
  if (count < 0 && !IsTransient(errno)) {
    ThrowErrno("write to pty master");
  }
  return 0;
}

void HostLine::WaitFor(short events, Duration limit) {
  pollfd entry{fd_, events, 0};
  const int ready = ::poll(&entry, 1, static_cast<int>(limit.count()));
  if (ready < 0 && errno != EINTR) {
    ThrowErrno("poll on pty master");
  }
  // A master whose slave nobody holds polls as hung up at once, over and
  // over; sleep instead of spinning until the host opens the line again.
  if (ready > 0 && (entry.revents & (POLLHUP | POLLERR)) != 0) {
    std::this_thread::sleep_for(limit);
  }
}

void HostLine::ThrowIfStopped() const {
  if (stop_.stop_requested()) {
    throw StopRequested{};
  }
}

}  // namespace qvr::sim
