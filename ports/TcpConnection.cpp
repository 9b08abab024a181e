#include "ports/TcpConnection.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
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
// How long the end of a session waits for the server to let go of the line.
constexpr int CloseTimeoutMs = 2000;
// After the last byte's line time, for the server's own handling.
constexpr std::chrono::milliseconds LingerMargin(100);
// Long waits are cut into slices this long to look at the interrupt flag.
constexpr int WaitSliceMs = 50;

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

int SocketError(int fd) {
  int error = 0;
  socklen_t length = sizeof error;
  ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
  return error;
}

}  // namespace

TcpConnection::TcpConnection(const PortAddress& port, const PortOptions& options)
    : port_(port), options_(options), peer_(HostAndPort(port.server)) {
  const AddressList list = Resolve(port_);
  int error = 0;
  for (const addrinfo* entry = list.get(); entry != nullptr && !socket_.IsOpen(); entry = entry->ai_next) {
    socket_ = Connect(*entry, error);
  }
  if (!socket_.IsOpen()) {
    throw PortError(port_.description + ": cannot connect to " + peer_ + ": " + std::strerror(error));
  }
  const int on = 1;
  ::setsockopt(socket_.Get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

FileDescriptor TcpConnection::Connect(const addrinfo& entry, int& error) const {
  FileDescriptor fd(
      ::socket(entry.ai_family, entry.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, entry.ai_protocol));
  if (!fd.IsOpen()) {
    error = errno;
    return fd;
  }
  if (::connect(fd.Get(), entry.ai_addr, entry.ai_addrlen) == 0) return fd;
  error = errno;
  if (error == EINPROGRESS) {
    error = WaitOn(fd.Get(), POLLOUT, ConnectTimeoutMs) ? SocketError(fd.Get()) : ETIMEDOUT;
  }
  if (error != 0) fd.Reset();
  return fd;
}

// Signals do not shorten the wait; the interrupt flag does.
bool TcpConnection::WaitOn(int fd, short events, int timeoutMs) const {
  const Deadline deadline = Deadline::In(timeoutMs);
  for (;;) {
    ThrowIfInterrupted(options_.interrupt);
    const int slice = deadline.SliceMs(WaitSliceMs);
    pollfd entry{fd, events, 0};
    const int ready = ::poll(&entry, 1, slice);
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return true;  // the following call reports the error
    if (ready == 0 && slice == 0) return false;
  }
}

void TcpConnection::SleepUntil(Deadline::Clock::time_point end) const {
  for (auto now = Deadline::Clock::now(); now < end; now = Deadline::Clock::now()) {
    ThrowIfInterrupted(options_.interrupt);
    std::this_thread::sleep_for(
        std::min<Deadline::Clock::duration>(end - now, std::chrono::milliseconds(WaitSliceMs)));
  }
}

void TcpConnection::SendToLine(const std::vector<std::uint8_t>& bytes, std::size_t lineBytes) {
  Send(bytes, "cannot write");
  lineFree_ = std::max(lineFree_, Deadline::Clock::now()) + LineTime(options_.line, lineBytes);
}

void TcpConnection::NoteDeviceByte() { lineFree_ = std::min(lineFree_, Deadline::Clock::now()); }

void TcpConnection::Drain() const { SleepUntil(lineFree_); }

void TcpConnection::Send(const std::vector<std::uint8_t>& bytes, const char* what) {
  FailIfClosed(what);
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(socket_.Get(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (!WaitFor(POLLOUT, SendTimeoutMs)) Fail(what, ETIMEDOUT);
    } else if (errno != EINTR) {
      Fail(what, errno);
    }
  }
}

std::optional<std::uint8_t> TcpConnection::Receive(int timeoutMs, const char* what) {
  const Deadline deadline = Deadline::In(timeoutMs);
  while (next_ == buffer_.size()) {
    // A wake-up without data waits again for the rest of the time; a wait
    // that had nothing left was the last look.
    const int left = deadline.LeftMs();
    if (!Fill(left, what) && left == 0) return std::nullopt;
  }
  return buffer_[next_++];
}

std::vector<std::uint8_t> TcpConnection::TakeWaiting(const char* what) {
  std::vector<std::uint8_t> waiting(buffer_.begin() + static_cast<std::ptrdiff_t>(next_), buffer_.end());
  buffer_.clear();
  next_ = 0;
  int queued = 0;
  if (::ioctl(socket_.Get(), FIONREAD, &queued) != 0) Fail(what, errno);
  while (queued > 0 && Fill(0, what)) {
    const std::size_t taken = std::min(buffer_.size(), static_cast<std::size_t>(queued));
    waiting.insert(waiting.end(), buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(taken));
    next_ = taken;
    queued -= static_cast<int>(taken);
  }
  return waiting;
}

bool TcpConnection::Fill(int timeoutMs, const char* what) {
  if (!WaitFor(POLLIN, timeoutMs)) return false;
  buffer_.resize(ReceiveChunk);
  next_ = 0;
  ssize_t n = -1;
  do {
    n = ::recv(socket_.Get(), buffer_.data(), buffer_.size(), 0);
  } while (n < 0 && errno == EINTR);
  if (n == 0) Closed(what);
  if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) Fail(what, errno);
  buffer_.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return !buffer_.empty();
}

// A server drops what it has not yet put on the line when the client goes
// (ser2net even flushes the line). So the bytes sent last (the end record)
// are given their time on the line, and the server is then left to close
// first. An orderly close, also one the server began once the device was
// done, lets the line go with everything sent; a reset or an error says the
// last bytes may have been dropped.
void TcpConnection::Finish() {
  const char* what = "cannot finish";
  SleepUntil(lineFree_ + LingerMargin);
  if (const int error = SocketError(socket_.Get()); error != 0) Fail(what, error);
  if (::shutdown(socket_.Get(), SHUT_WR) != 0) Fail(what, errno == ENOTCONN ? ECONNRESET : errno);
  const Deadline deadline = Deadline::In(CloseTimeoutMs);
  std::uint8_t drained[ReceiveChunk];
  while (WaitFor(POLLIN, deadline.LeftMs())) {
    const ssize_t n = ::recv(socket_.Get(), drained, sizeof drained, 0);
    if (n == 0) return;
    if (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) Fail(what, errno);
  }
}

void TcpConnection::FailIfClosed(const char* what) {
  pollfd entry{socket_.Get(), POLLRDHUP, 0};
  if (::poll(&entry, 1, 0) != 1) return;
  if (entry.revents & POLLERR) Fail(what, SocketError(socket_.Get()));
  if (entry.revents & (POLLRDHUP | POLLHUP)) Closed(what);
}

void TcpConnection::Closed(const char* what) {
  throw PortError(port_.description + ": " + what + ": the connection was closed by " + peer_);
}

void TcpConnection::Fail(const char* what, int error) {
  const std::string reason = error == ECONNRESET || error == EPIPE ? "the connection was reset by " + peer_
                                                                   : std::string(std::strerror(error));
  throw PortError(port_.description + ": " + what + ": " + reason);
}

}  // namespace qvr
