#include <winsock2.h>
#include <ws2tcpip.h>

#include <memory>
#include <mutex>

#include "common/Win32Text.h"
#include "ports/PortError.h"
#include "ports/Socket.h"

namespace qvr {

namespace {

// Winsock is started once, for the life of the program.
void StartWinsock() {
  static std::once_flag started;
  std::call_once(started, [] {
    WSADATA data{};
    ::WSAStartup(MAKEWORD(2, 2), &data);
  });
}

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
    throw PortError(port.description + ": cannot resolve " + address.host + ": " + Win32ErrorText(status));
  }
  return AddressList(list);
}

SOCKET Handle(std::intptr_t handle) { return static_cast<SOCKET>(handle); }

bool WaitForEvents(SOCKET socket, short events, int timeoutMs) {
  WSAPOLLFD entry{socket, events, 0};
  return ::WSAPoll(&entry, 1, timeoutMs) != 0;
}

// WSAPoll does not report a connection that failed; select does.
int AwaitConnection(SOCKET socket, int timeoutMs) {
  fd_set writable;
  fd_set failed;
  FD_ZERO(&writable);
  FD_ZERO(&failed);
  FD_SET(socket, &writable);
  FD_SET(socket, &failed);
  timeval limit{timeoutMs / 1000, timeoutMs % 1000 * 1000};
  if (::select(0, nullptr, &writable, &failed, &limit) <= 0) return WSAETIMEDOUT;
  int error = 0;
  int length = sizeof error;
  ::getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length);
  return error;
}

// A non-blocking socket connected to one address, or INVALID_SOCKET with the reason in `error`.
SOCKET ConnectTo(const addrinfo& entry, int timeoutMs, int& error) {
  const SOCKET socket = ::WSASocketW(entry.ai_family, entry.ai_socktype, entry.ai_protocol, nullptr, 0,
                                     WSA_FLAG_NO_HANDLE_INHERIT);
  if (socket == INVALID_SOCKET) {
    error = ::WSAGetLastError();
    return INVALID_SOCKET;
  }
  u_long nonBlocking = 1;
  ::ioctlsocket(socket, FIONBIO, &nonBlocking);
  if (::connect(socket, entry.ai_addr, static_cast<int>(entry.ai_addrlen)) == 0) return socket;
  error = ::WSAGetLastError();
  if (error == WSAEWOULDBLOCK) {
    error = AwaitConnection(socket, timeoutMs);
    if (error == 0) return socket;
  }
  ::closesocket(socket);
  return INVALID_SOCKET;
}

}  // namespace

Socket::Socket(const PortAddress& port, int timeoutMs) {
  StartWinsock();
  const AddressList list = Resolve(port);
  int error = 0;
  SOCKET socket = INVALID_SOCKET;
  for (const addrinfo* entry = list.get(); entry != nullptr && socket == INVALID_SOCKET;
       entry = entry->ai_next) {
    socket = ConnectTo(*entry, timeoutMs, error);
  }
  if (socket == INVALID_SOCKET) {
    throw PortError(port.description + ": cannot connect to " + HostAndPort(port.server) + ": " +
                    ErrorText(error));
  }
  const BOOL on = TRUE;
  ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
  handle_ = static_cast<std::intptr_t>(socket);
}

Socket::~Socket() { ::closesocket(Handle(handle_)); }

bool Socket::WaitFor(Event event, int timeoutMs) const {
  return WaitForEvents(Handle(handle_), event == Event::Readable ? POLLRDNORM : POLLWRNORM, timeoutMs);
}

Socket::Transfer Socket::Send(const std::uint8_t* data, std::size_t size) {
  const int n = ::send(Handle(handle_), reinterpret_cast<const char*>(data), static_cast<int>(size), 0);
  if (n >= 0) return {.count = static_cast<std::size_t>(n)};
  const int error = ::WSAGetLastError();
  if (error == WSAEWOULDBLOCK) return {.wouldBlock = true};
  return {.error = error};
}

Socket::Transfer Socket::Receive(std::uint8_t* data, std::size_t size) {
  const int n = ::recv(Handle(handle_), reinterpret_cast<char*>(data), static_cast<int>(size), 0);
  if (n > 0) return {.count = static_cast<std::size_t>(n)};
  if (n == 0) return {.closed = true};
  const int error = ::WSAGetLastError();
  if (error == WSAEWOULDBLOCK) return {.wouldBlock = true};
  return {.error = error};
}

// Winsock has no sign of a closed side beside data still unread: a server
// that closed is seen here once what it sent before has been read.
Socket::Peer Socket::PeerState(int& error) const {
  if (!WaitForEvents(Handle(handle_), POLLRDNORM, 0)) return Peer::Open;
  char next = 0;
  const int n = ::recv(Handle(handle_), &next, 1, MSG_PEEK);
  if (n > 0) return Peer::Open;
  if (n == 0) return Peer::Closed;
  error = ::WSAGetLastError();
  return error == WSAEWOULDBLOCK ? Peer::Open : Peer::Failed;
}

bool Socket::ShutdownSending() { return ::shutdown(Handle(handle_), SD_SEND) == 0; }

int Socket::TimedOutError() { return WSAETIMEDOUT; }

bool Socket::IsReset(int error) { return error == WSAECONNRESET || error == WSAECONNABORTED; }

std::string Socket::ErrorText(int error) { return Win32ErrorText(static_cast<unsigned long>(error)); }

}  // namespace qvr
