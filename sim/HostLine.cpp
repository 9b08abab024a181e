#include "HostLine.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "SystemError.h"

namespace qvr::sim {

namespace {

constexpr HostLine::Duration kSlice{20};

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
    Duration limit = kSlice;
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

void HostLine::Reply(std::uint8_t byte) {
  Pause(replyDelay_);
  CrossLine(toHostFree_);
  while (!TryWrite(byte)) {
    ThrowIfStopped();
    WaitFor(POLLOUT, kSlice);
  }
}

void HostLine::Pause(Duration duration) { PauseUntil(Clock::now() + duration); }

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
    std::this_thread::sleep_for(std::min<Clock::duration>(kSlice, end - now));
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

// False if the byte must be retried later. With nobody holding the slave
// open (EIO) the byte is dropped, as it would be on a cable with no host.
bool HostLine::TryWrite(std::uint8_t byte) {
  const ssize_t count = ::write(fd_, &byte, 1);
  if (count == 1 || (count < 0 && errno == EIO)) {
    return true;
  }
  if (count < 0 && !IsTransient(errno)) {
    ThrowErrno("write to pty master");
  }
  return false;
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
