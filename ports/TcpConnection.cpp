#include "ports/TcpConnection.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <thread>

#include "ports/PortError.h"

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
// After the last byte's line time, for the server's own handling.
constexpr std::chrono::milliseconds LingerMargin(100);

struct AddressListDeleter {
  void operator()(addrinfo* list) const { ::freeaddrinfo(list); }
};
using AddressList = std::unique_ptr<addrinfo, AddressListDeleter>;

AddressList Resolve(const PortAddress& port) {
  const NetworkAddress& address = port.server;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* list = nullptr;
  const int status = ::getaddrinfo(address.host.c_str(), std::to_string(address.port).c_str(), &hints, &list);
  if (status != 0) {
    throw PortError(port.description + ": cannot resolve " + address.host + ": " +
                    (status == EAI_SYSTEM ? std::strerror(errno) : ::gai_strerror(status)));
  }
  return AddressList(list);
}

// Waits for `events` on `fd`; false on a time-out. Signals do not shorten the wait.
bool WaitFor(int fd, short events, int timeoutMs) {
  const Deadline deadline = Deadline::In(timeoutMs);
  for (;;) {
    pollfd entry{fd, events, 0};
    const int ready = ::poll(&entry, 1, deadline.LeftMs());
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

TcpConnection::TcpConnection(const PortAddress& port, const LineSettings& line)
    : port_(port), line_(line), peer_(HostAndPort(port.server)) {
  const AddressList list = Resolve(port_);
  int error = 0;
  for (const addrinfo* entry = list.get(); entry != nullptr && fd_ < 0; entry = entry->ai_next) {
    fd_ = ConnectTo(*entry, error);
  }
  if (fd_ < 0)
    throw PortError(port_.description + ": cannot connect to " + peer_ + ": " + std::strerror(error));
  const int on = 1;
  ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

TcpConnection::~TcpConnection() {
  // A server drops what it has not yet put on the line when the client goes
  // (ser2net even flushes the line). So the bytes sent last (the end record)
  // are given their time on the line before closing, and the server is then
  // left to close first.
  if (!broken_) std::this_thread::sleep_until(lineFree_ + LingerMargin);
  if (!broken_ && ::shutdown(fd_, SHUT_WR) == 0) {
    const Deadline deadline = Deadline::In(CloseTimeoutMs);
    std::uint8_t drained[ReceiveChunk];
    while (!deadline.Passed()) {
      if (!WaitFor(fd_, POLLIN, deadline.LeftMs())) break;
      const ssize_t n = ::recv(fd_, drained, sizeof drained, 0);
      if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) break;
    }
  }
  ::close(fd_);
}

void TcpConnection::SendToLine(const std::vector<std::uint8_t>& bytes, std::size_t lineBytes) {
  Send(bytes, "cannot write");
  lineFree_ = std::max(lineFree_, Deadline::Clock::now()) + LineTime(line_, lineBytes);
}

void TcpConnection::NoteDeviceByte() { lineFree_ = std::min(lineFree_, Deadline::Clock::now()); }

void TcpConnection::Drain() const { std::this_thread::sleep_until(lineFree_); }

void TcpConnection::Send(const std::vector<std::uint8_t>& bytes, const char* what) {
  FailIfClosed(what);
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (!WaitFor(fd_, POLLOUT, SendTimeoutMs)) Fail(what, ETIMEDOUT);
    } else if (errno != EINTR) {
      Fail(what, errno);
    }
  }
}

std::optional<std::uint8_t> TcpConnection::Receive(int timeoutMs, const char* what) {
  const Deadline deadline = Deadline::In(timeoutMs);
  while (next_ == buffer_.size()) {
    // A wake-up without data (a signal) waits again for the rest of the
    // time; a wait that had nothing left was the last look.
    const int left = deadline.LeftMs();
    if (!Fill(left, what) && left == 0) return std::nullopt;
  }
  return buffer_[next_++];
}

void TcpConnection::DiscardReceived() {
  buffer_.clear();
  next_ = 0;
  while (Fill(0, "cannot purge")) {
    buffer_.clear();
    next_ = 0;
  }
}

bool TcpConnection::Fill(int timeoutMs, const char* what) {
  if (!WaitFor(fd_, POLLIN, timeoutMs)) return false;
  buffer_.resize(ReceiveChunk);
  next_ = 0;
  ssize_t n = -1;
  do {
    n = ::recv(fd_, buffer_.data(), buffer_.size(), 0);
  } while (n < 0 && errno == EINTR);
  if (n == 0) Closed(what);
  if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) Fail(what, errno);
  buffer_.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return !buffer_.empty();
}

void TcpConnection::FailIfClosed(const char* what) {
  pollfd entry{fd_, POLLRDHUP, 0};
  if (::poll(&entry, 1, 0) != 1) return;
  if (entry.revents & POLLERR) {
    int error = 0;
    socklen_t length = sizeof error;
    ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length);
    Fail(what, error);
  }
  if (entry.revents & (POLLRDHUP | POLLHUP)) Closed(what);
}

void TcpConnection::Closed(const char* what) {
  broken_ = true;
  throw PortError(port_.description + ": " + what + ": the connection was closed by " + peer_);
}

void TcpConnection::Fail(const char* what, int error) {
  broken_ = true;
  const std::string reason = error == ECONNRESET || error == EPIPE ? "the connection was reset by " + peer_
                                                                   : std::string(std::strerror(error));
  throw PortError(port_.description + ": " + what + ": " + reason);
}

}  // namespace qvr
