#include "TcpConnection.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

namespace qvr {

namespace {

// A server on the local network answers well within this; a silent address
// must not hold the user for the system's default of minutes.
constexpr int ConnectTimeoutMs = 5000;
// A byte that cannot be handed to the system within this means the server
// stopped reading.
constexpr int SendTimeoutMs = 2000;
constexpr std::size_t ReceiveChunk = 256;
// How long closing waits for the server to let go of the line.
constexpr int CloseTimeoutMs = 2000;
// A byte takes ten bit times at 9600 baud on the server's line; the margin
// covers the server's own handling.
constexpr std::size_t LineMicrosecondsPerByte = 1042;
constexpr int LingerMarginMs = 100;

struct AddressListDeleter {
  void operator()(addrinfo* list) const { ::freeaddrinfo(list); }
};
using AddressList = std::unique_ptr<addrinfo, AddressListDeleter>;

AddressList Resolve(const NetworkAddress& address) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* list = nullptr;
  const int status = ::getaddrinfo(address.host.c_str(), std::to_string(address.port).c_str(), &hints, &list);
  if (status != 0) {
    throw ConnectionError("cannot resolve " + address.host + ": " +
                          (status == EAI_SYSTEM ? std::strerror(errno) : ::gai_strerror(status)));
  }
  return AddressList(list);
}

// Waits for `events` on `fd`; false on a time-out. Signals do not shorten the wait.
bool WaitFor(int fd, short events, int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd entry{fd, events, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
    if (ready > 0) return true;
    if (ready == 0) return false;
    if (errno != EINTR) return true;  // the following call reports the error
  }
}

// A non-blocking socket connected to one address, or -1 with the reason in `error`.
int ConnectTo(const addrinfo& entry, int& error) {
  const int fd =
      ::socket(entry.ai_family, entry.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, entry.ai_protocol);
  if (fd < 0) {
    error = errno;
    return -1;
  }
  if (::connect(fd, entry.ai_addr, entry.ai_addrlen) == 0) return fd;
  error = errno;
  if (error == EINPROGRESS) {
    error = ETIMEDOUT;
    if (WaitFor(fd, POLLOUT, ConnectTimeoutMs)) {
      socklen_t length = sizeof error;
      ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
    }
    if (error == 0) return fd;
  }
  ::close(fd);
  return -1;
}

}  // namespace

TcpConnection::TcpConnection(const NetworkAddress& address) : peer_(HostAndPort(address)) {
  const AddressList list = Resolve(address);
  int error = 0;
  for (const addrinfo* entry = list.get(); entry != nullptr && fd_ < 0; entry = entry->ai_next) {
    fd_ = ConnectTo(*entry, error);
  }
  if (fd_ < 0) throw ConnectionError("cannot connect to " + peer_ + ": " + std::strerror(error));
  const int on = 1;
  ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

TcpConnection::~TcpConnection() {
  // A server drops what it has not yet put on the line when the client goes
  // (ser2net even flushes the line), and nothing tells a client when bytes
  // have left the server's port. So the bytes the device has not answered
  // (the end record) are given their time on the line before closing, and
  // the server is then left to close first.
  if (!broken_ && unanswered_ > 0) {
    const auto lineTime =
        std::chrono::microseconds(LineMicrosecondsPerByte * std::min<std::size_t>(unanswered_, 2000));
    std::this_thread::sleep_for(lineTime + std::chrono::milliseconds(LingerMarginMs));
  }
  if (!broken_ && ::shutdown(fd_, SHUT_WR) == 0) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(CloseTimeoutMs);
    std::uint8_t drained[ReceiveChunk];
    while (Clock::now() < deadline) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (!WaitFor(fd_, POLLIN, static_cast<int>(left.count()))) break;
      const ssize_t n = ::recv(fd_, drained, sizeof drained, 0);
      if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) break;
    }
  }
  ::close(fd_);
}

void TcpConnection::SendToDevice(const std::vector<std::uint8_t>& bytes) {
  Send(bytes);
  unanswered_ += bytes.size();
}

void TcpConnection::Send(const std::vector<std::uint8_t>& bytes) {
  FailIfClosed();
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (!WaitFor(fd_, POLLOUT, SendTimeoutMs)) Fail("cannot send", ETIMEDOUT);
    } else if (errno != EINTR) {
      Fail("cannot send", errno);
    }
  }
}

std::optional<std::uint8_t> TcpConnection::Receive(int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (next_ == buffer_.size()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // A wake-up without data (a signal) waits again for the rest of the time.
    if (!Fill(static_cast<int>(std::max<std::int64_t>(left.count(), 0))) && left.count() <= 0)
      return std::nullopt;
  }
  return buffer_[next_++];
}

void TcpConnection::DiscardReceived() {
  buffer_.clear();
  next_ = 0;
  while (Fill(0)) {
    buffer_.clear();
    next_ = 0;
  }
}

bool TcpConnection::Fill(int timeoutMs) {
  if (!WaitFor(fd_, POLLIN, timeoutMs)) return false;
  buffer_.resize(ReceiveChunk);
  next_ = 0;
  ssize_t n = -1;
  do {
    n = ::recv(fd_, buffer_.data(), buffer_.size(), 0);
  } while (n < 0 && errno == EINTR);
  if (n == 0) Closed();
  if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) Fail("cannot receive", errno);
  buffer_.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return !buffer_.empty();
}

void TcpConnection::FailIfClosed() {
  pollfd entry{fd_, POLLRDHUP, 0};
  if (::poll(&entry, 1, 0) != 1) return;
  if (entry.revents & POLLERR) {
    int error = 0;
    socklen_t length = sizeof error;
    ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length);
    Fail("cannot send", error);
  }
  if (entry.revents & (POLLRDHUP | POLLHUP)) Closed();
}

void TcpConnection::Closed() {
  broken_ = true;
  throw ConnectionError("the connection was closed by " + peer_);
}

void TcpConnection::Fail(const std::string& what, int error) {
  broken_ = true;
  if (error == ECONNRESET || error == EPIPE) throw ConnectionError("the connection was reset by " + peer_);
  throw ConnectionError(what + ": " + std::strerror(error));
}

}  // namespace qvr
