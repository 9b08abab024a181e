/*
 * The POSIX side of Socket: each member wraps one system call on the descriptor in handle_ and
 * turns errno into the return value or Transfer the header describes. The socket is made
 * non-blocking and close-on-exec when it is created, so send, recv and connect report EAGAIN or
 * EINPROGRESS instead of waiting, and waits go through poll. Send and Receive retry a call that a
 * signal cut short; WaitFor does not, and says Interrupted. Resolution goes through getaddrinfo,
 * and AddressListDeleter frees its list.
 */
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ports/PortError.h"
#include "ports/Socket.h"

namespace qvr {

namespace {

// handle_ holds an int descriptor widened to intptr_t; this narrows it back.
int Fd(std::intptr_t handle) { return static_cast<int>(handle); }

}  // namespace

void Socket::Close(std::intptr_t handle) { ::close(Fd(handle)); }

Socket Socket::StartConnect(const addrinfo& entry, int& error, bool& pending) {
  // Cleared first, so every early return leaves it false.
  pending = false;
  // Both flags ride on the type argument, so the descriptor is non-blocking and close-on-exec from
  // its first moment.
  Socket socket(
      ::socket(entry.ai_family, entry.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, entry.ai_protocol));
  if (!socket.IsOpen()) {
    error = errno;
    return {};
  }
  if (::connect(Fd(socket.handle_), entry.ai_addr, entry.ai_addrlen) == 0) return socket;
  error = errno;
  // Any other errno is a failed connect; the empty Socket is returned and `socket` closes the
  // descriptor as it goes out of scope.
  if (error != EINPROGRESS) return {};
  error = 0;
  pending = true;
  return socket;
}

Socket::Wait Socket::WaitFor(Event event, int timeoutMs) const {
  // Only POLLIN or POLLOUT is asked for, but POLLERR and POLLHUP come back unasked, so a failed
  // socket also ends the wait.
  pollfd entry{Fd(handle_), static_cast<short>(event == Event::Readable ? POLLIN : POLLOUT), 0};
  const int ready = ::poll(&entry, 1, timeoutMs);
  // A poll that failed for a reason other than a signal also counts as Ready, so the next call on
  // the socket meets the error and reports it.
  if (ready > 0 || (ready < 0 && errno != EINTR)) return Wait::Ready;
  return ready == 0 ? Wait::TimedOut : Wait::Interrupted;
}

int Socket::PendingError() const {
  int error = 0;
  // SO_ERROR reads the socket's pending error and clears it.
  socklen_t length = sizeof error;
  ::getsockopt(Fd(handle_), SOL_SOCKET, SO_ERROR, &error, &length);
  return error;
}

void Socket::SendAtOnce() const {
  const int on = 1;
  ::setsockopt(Fd(handle_), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

Socket::Transfer Socket::Send(const std::uint8_t* data, std::size_t size) const {
  for (;;) {
    // MSG_NOSIGNAL: a send on a connection that is gone fails with EPIPE instead of raising
    // SIGPIPE, and IsConnectionReset counts EPIPE as a reset.
    const ssize_t n = ::send(Fd(handle_), data, size, MSG_NOSIGNAL);
    // n may be less than size; the caller sends the rest.
    if (n >= 0) return {.count = static_cast<std::size_t>(n)};
    if (errno == EAGAIN || errno == EWOULDBLOCK) return {.wouldBlock = true};
    if (errno != EINTR) return {.error = errno};
  }
}

Socket::Transfer Socket::Receive(std::uint8_t* data, std::size_t size) const {
  for (;;) {
    const ssize_t n = ::recv(Fd(handle_), data, size, 0);
    if (n > 0) return {.count = static_cast<std::size_t>(n)};
    // With size above zero, 0 from recv is the server's orderly close.
    if (n == 0) return {.closed = true};
    if (errno == EAGAIN || errno == EWOULDBLOCK) return {.wouldBlock = true};
    if (errno != EINTR) return {.error = errno};
  }
}

int Socket::Queued(int& error) const {
  int queued = 0;
  // FIONREAD counts the bytes in the receive queue without taking them.
  if (::ioctl(Fd(handle_), FIONREAD, &queued) == 0) return queued;
  error = errno;
  return -1;
}

int Socket::ShutdownSending() const {
  if (::shutdown(Fd(handle_), SHUT_WR) == 0) return 0;
  // ENOTCONN, a connection already gone, comes back as ECONNRESET so that callers see a reset.
  return errno == ENOTCONN ? ECONNRESET : errno;
}

Socket::Peer Socket::PeerState(int& error) const {
  // POLLRDHUP asks for the server's half-close; the timeout of 0 makes this a look, not a wait.
  pollfd entry{Fd(handle_), POLLRDHUP, 0};
  // No event, or a failed poll, counts as Open.
  if (::poll(&entry, 1, 0) != 1) return Peer::Open;
  // POLLERR is looked at first, so a failed connection is not reported as merely closed.
  if (entry.revents & POLLERR) {
    error = PendingError();
    return Peer::Failed;
  }
  if (entry.revents & (POLLRDHUP | POLLHUP)) return Peer::Closed;
  return Peer::Open;
}

void AddressListDeleter::operator()(addrinfo* list) const { ::freeaddrinfo(list); }

AddressList ResolveServer(const PortAddress& port) {
  const NetworkAddress& address = port.server;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // The port is always a number, so no service lookup is made.
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* list = nullptr;
  const int status = ::getaddrinfo(address.host.c_str(), std::to_string(address.port).c_str(), &hints, &list);
  // EAI_SYSTEM leaves the real cause in errno; the other codes have their own text in
  // gai_strerror.
  if (status != 0) {
    throw PortError(port.description + ": cannot resolve " + address.host + ": " +
                    (status == EAI_SYSTEM ? std::strerror(errno) : ::gai_strerror(status)));
  }
  return AddressList(list);
}

const addrinfo* NextAddress(const addrinfo* entry) { return entry->ai_next; }

std::string AddressBytes(const addrinfo* entry) {
  // The raw sockaddr bytes, family and port included, which are equal for one address whatever
  // name resolved to it.
  return {reinterpret_cast<const char*>(entry->ai_addr), static_cast<std::size_t>(entry->ai_addrlen)};
}

int TimedOutError() { return ETIMEDOUT; }

bool IsConnectionReset(int error) { return error == ECONNRESET || error == EPIPE; }

std::string SocketErrorText(int error) { return std::strerror(error); }

}  // namespace qvr
