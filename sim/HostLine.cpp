#include "HostLine.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "SystemError.h"

namespace qvr::sim {

namespace {

using Clock = std::chrono::steady_clock;
constexpr HostLine::Duration kSlice{20};

// Errors that only mean "nothing to transfer right now". EIO is among them:
// a master whose slave nobody holds open reports it until the host reopens.
bool IsTransient(int error) {
  return error == EAGAIN || error == EWOULDBLOCK || error == EINTR || error == EIO;
}

}  // namespace

HostLine::HostLine(int masterFd, std::stop_token stop, Duration replyDelay)
    : fd_(masterFd), stop_(std::move(stop)), replyDelay_(replyDelay) {}

std::optional<std::uint8_t> HostLine::Read(std::optional<Duration> timeout) {
  const auto start = Clock::now();
  while (true) {
    ThrowIfStopped();
    if (const auto byte = TryRead()) {
      return byte;
    }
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

void HostLine::Reply(std::uint8_t byte) { Reply(std::span(&byte, 1)); }

void HostLine::Reply(std::span<const std::uint8_t> bytes) {
  Pause(replyDelay_);
  while (!bytes.empty()) {
    const std::size_t taken = TryWrite(bytes);
    bytes = bytes.subspan(taken);
    if (taken == 0) {
      ThrowIfStopped();
      WaitFor(POLLOUT, kSlice);
    }
  }
}

void HostLine::Pause(Duration duration) {
  const auto end = Clock::now() + duration;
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
