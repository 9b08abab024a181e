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

#include "common/Deadline.h"
#include "ports/PortError.h"
#include "ports/Socket.h"

namespace qvr {

namespace {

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

bool WaitForEvents(int fd, short events, int timeoutMs) {
  const Deadline deadline = Deadline::In(timeoutMs);
  for (;;) {
    pollfd entry{fd, events, 0};
    const int ready = ::poll(&entry, 1, deadline.LeftMs());
    if (ready > 0) return true;
    if (ready == 0) return false;
    if (errno != EINTR) return true;
  }
}

// A non-blocking socket connected to one address, or -1 with the reason in `error`.
int ConnectTo(const addrinfo& entry, int timeoutMs, int& error) {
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
    if (WaitForEvents(fd, POLLOUT, timeoutMs)) {
      socklen_t length = sizeof error;
      ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
    }
    if (error == 0) return fd;
  }
  ::close(fd);
  return -1;
}

int Fd(std::intptr_t handle) { return static_cast<int>(handle); }

}  // namespace

Socket::Socket(const PortAddress& port, int timeoutMs) {
  const AddressList list = Resolve(port);
  int error = 0;
  int fd = -1;
  for (const addrinfo* entry = list.get(); entry != nullptr && fd < 0; entry = entry->ai_next) {
    fd = ConnectTo(*entry, timeoutMs, error);
  }
  if (fd < 0) {
    throw PortError(port.description + ": cannot connect to " + HostAndPort(port.server) + ": " +
                    std::strerror(error));
  }
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  handle_ = fd;
}

Socket::~Socket() { ::close(Fd(handle_)); }

bool Socket::WaitFor(Event event, int timeoutMs) const {
  return WaitForEvents(Fd(handle_), event == Event::Readable ? POLLIN : POLLOUT, timeoutMs);
}

Socket::Transfer Socket::Send(const std::uint8_t* data, std::size_t size) {
  for (;;) {
    const ssize_t n = ::send(Fd(handle_), data, size, MSG_NOSIGNAL);
    if (n >= 0) return {.count = static_cast<std::size_t>(n)};
    if (errno == EAGAIN || errno == EWOULDBLOCK) return {.wouldBlock = true};
    if (errno != EINTR) return {.error = errno};
  }
}

Socket::Transfer Socket::Receive(std::uint8_t* data, std::size_t size) {
  for (;;) {
    const ssize_t n = ::recv(Fd(handle_), data, size, 0);
    if (n > 0) return {.count = static_cast<std::size_t>(n)};
    if (n == 0) return {.closed = true};
    if (errno == EAGAIN || errno == EWOULDBLOCK) return {.wouldBlock = true};
    if (errno != EINTR) return {.error = errno};
  }
}

Socket::Peer Socket::PeerState(int& error) const {
  pollfd entry{Fd(handle_), POLLRDHUP, 0};
  if (::poll(&entry, 1, 0) != 1) return Peer::Open;
  if (entry.revents & POLLERR) {
    socklen_t length = sizeof error;
    ::getsockopt(Fd(handle_), SOL_SOCKET, SO_ERROR, &error, &length);
    return Peer::Failed;
  }
  if (entry.revents & (POLLRDHUP | POLLHUP)) return Peer::Closed;
  return Peer::Open;
}

bool Socket::ShutdownSending() { return ::shutdown(Fd(handle_), SHUT_WR) == 0; }

int Socket::TimedOutError() { return ETIMEDOUT; }

bool Socket::IsReset(int error) { return error == ECONNRESET || error == EPIPE; }

std::string Socket::ErrorText(int error) { return std::strerror(error); }

}  // namespace qvr
