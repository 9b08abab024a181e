/*
 * The Winsock side of Socket: handle_ holds a SOCKET, and errors come from WSAGetLastError instead
 * of errno. ResolveServer starts Winsock, once for the program, before the addresses it returns
 * are used for StartConnect. A socket is made non-inheritable when it is created and switched to
 * non-blocking just after, before connect. Send and Receive make one call each with no retry loop,
 * WaitFor uses select and never returns Interrupted, and PeerState peeks a byte to tell a closed
 * side from data.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include <mutex>

#include "common/Win32Text.h"
#include "ports/PortError.h"
#include "ports/Socket.h"

namespace qvr {

namespace {

// NoHandle, -1 as intptr_t, has the same bits as INVALID_SOCKET, and a SOCKET fits intptr_t
// without loss.
SOCKET Handle(std::intptr_t handle) { return static_cast<SOCKET>(handle); }

// Winsock is started once, for the life of the program.
void StartWinsock() {
  // call_once makes callers that come at the same time wait for the one WSAStartup, which asks for
  // version 2.2.
  static std::once_flag started;
  std::call_once(started, [] {
    WSADATA data{};
    ::WSAStartup(MAKEWORD(2, 2), &data);
  });
}

}  // namespace

void Socket::Close(std::intptr_t handle) { ::closesocket(Handle(handle)); }

Socket Socket::StartConnect(const addrinfo& entry, int& error, bool& pending) {
  // Cleared first, so every failure path returns with pending false.
  pending = false;
  // WSA_FLAG_NO_HANDLE_INHERIT keeps the socket from child processes, as SOCK_CLOEXEC does on
  // POSIX.
  const SOCKET handle = ::WSASocketW(entry.ai_family, entry.ai_socktype, entry.ai_protocol, nullptr, 0,
                                     WSA_FLAG_NO_HANDLE_INHERIT);
  if (handle == INVALID_SOCKET) {
    error = ::WSAGetLastError();
    return {};
  }
  // Owned from here on, so each return of an empty Socket below closes the handle.
  Socket socket(static_cast<std::intptr_t>(handle));
  // Set before connect, so connect returns WSAEWOULDBLOCK at once instead of waiting for the
  // server.
  u_long nonBlocking = 1;
  ::ioctlsocket(handle, FIONBIO, &nonBlocking);
  if (::connect(handle, entry.ai_addr, static_cast<int>(entry.ai_addrlen)) == 0) return socket;
  error = ::WSAGetLastError();
  // Winsock reports a connect in progress as WSAEWOULDBLOCK where POSIX says EINPROGRESS.
  if (error != WSAEWOULDBLOCK) return {};
  error = 0;
  pending = true;
  return socket;
}

// select, not WSAPoll: WSAPoll does not report a connection that failed on
// every Windows; select tells it as an exception.
Socket::Wait Socket::WaitFor(Event event, int timeoutMs) const {
  fd_set wanted;
  fd_set failed;
  FD_ZERO(&wanted);
  FD_ZERO(&failed);
  FD_SET(Handle(handle_), &wanted);
  // The exception set is where select reports a non-blocking connect that failed.
  FD_SET(Handle(handle_), &failed);
  // Milliseconds split into seconds and microseconds: 2500 gives {2, 500000}.
  timeval limit{timeoutMs / 1000, timeoutMs % 1000 * 1000};
  const bool readable = event == Event::Readable;
  // Winsock ignores the first argument. A readable wait passes the read set, a writable one the
  // write set; the exception set is passed for both.
  const int ready = ::select(0, readable ? &wanted : nullptr, readable ? nullptr : &wanted, &failed, &limit);
  // Any non-zero result, an error of -1 included, is Ready, so the next call reports the failure.
  return ready == 0 ? Wait::TimedOut : Wait::Ready;
}

int Socket::PendingError() const {
  int error = 0;
  // Winsock's getsockopt takes an int length and a char buffer.
  int length = sizeof error;
  ::getsockopt(Handle(handle_), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length);
  return error;
}

void Socket::SendAtOnce() const {
  const BOOL on = TRUE;
  ::setsockopt(Handle(handle_), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
}

Socket::Transfer Socket::Send(const std::uint8_t* data, std::size_t size) const {
  // size is narrowed to int; n may be less than it, and the caller sends the rest.
  const int n = ::send(Handle(handle_), reinterpret_cast<const char*>(data), static_cast<int>(size), 0);
  if (n >= 0) return {.count = static_cast<std::size_t>(n)};
  const int error = ::WSAGetLastError();
  if (error == WSAEWOULDBLOCK) return {.wouldBlock = true};
  return {.error = error};
}

Socket::Transfer Socket::Receive(std::uint8_t* data, std::size_t size) const {
  const int n = ::recv(Handle(handle_), reinterpret_cast<char*>(data), static_cast<int>(size), 0);
  if (n > 0) return {.count = static_cast<std::size_t>(n)};
  // With size above zero, 0 from recv is the server's orderly close.
  if (n == 0) return {.closed = true};
  const int error = ::WSAGetLastError();
  if (error == WSAEWOULDBLOCK) return {.wouldBlock = true};
  return {.error = error};
}

int Socket::Queued(int& error) const {
  u_long queued = 0;
  // The u_long count is narrowed to int for the shared interface.
  if (::ioctlsocket(Handle(handle_), FIONREAD, &queued) == 0) return static_cast<int>(queued);
  error = ::WSAGetLastError();
  return -1;
}

int Socket::ShutdownSending() const {
  if (::shutdown(Handle(handle_), SD_SEND) == 0) return 0;
  const int error = ::WSAGetLastError();
  // WSAENOTCONN, a connection already gone, becomes WSAECONNRESET, which IsConnectionReset counts.
  return error == WSAENOTCONN ? WSAECONNRESET : error;
}

// Winsock shows no closed side beside data still unread: a server that
// closed is seen here once what it sent before has been read.
Socket::Peer Socket::PeerState(int& error) const {
  // Readable both for waiting data and for a closed or failed connection; the peek below tells
  // them apart.
  if (WaitFor(Event::Readable, 0) != Wait::Ready) return Peer::Open;
  char next = 0;
  // MSG_PEEK leaves the byte in place for Receive.
  const int n = ::recv(Handle(handle_), &next, 1, MSG_PEEK);
  if (n > 0) return Peer::Open;
  if (n == 0) return Peer::Closed;
  error = ::WSAGetLastError();
  // WSAEWOULDBLOCK: select saw the socket readable but nothing was there to peek, so it is still
  // Open.
  return error == WSAEWOULDBLOCK ? Peer::Open : Peer::Failed;
}

void AddressListDeleter::operator()(addrinfo* list) const { ::freeaddrinfo(list); }

AddressList ResolveServer(const PortAddress& port) {
  // Every caller resolves before it makes a socket, so Winsock is started here.
  StartWinsock();
  const NetworkAddress& address = port.server;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* list = nullptr;
  const int status = ::getaddrinfo(address.host.c_str(), std::to_string(address.port).c_str(), &hints, &list);
  if (status != 0) {
    // getaddrinfo returns a Winsock error code, so Win32ErrorText says it directly, with no
    // separate errno case.
    throw PortError(port.description + ": cannot resolve " + address.host + ": " + Win32ErrorText(status));
  }
  return AddressList(list);
}

const addrinfo* NextAddress(const addrinfo* entry) { return entry->ai_next; }

std::string AddressBytes(const addrinfo* entry) {
  return {reinterpret_cast<const char*>(entry->ai_addr), static_cast<std::size_t>(entry->ai_addrlen)};
}

int TimedOutError() { return WSAETIMEDOUT; }

// WSAECONNABORTED counts as a reset too, as EPIPE does on POSIX.
bool IsConnectionReset(int error) { return error == WSAECONNRESET || error == WSAECONNABORTED; }

std::string SocketErrorText(int error) { return Win32ErrorText(static_cast<unsigned long>(error)); }

}  // namespace qvr
