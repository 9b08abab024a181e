#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ports/PortName.h"

struct addrinfo;

namespace qvr {

// One TCP socket as the platform makes it: POSIX sockets in SocketPosix.cpp,
// Winsock in SocketWin32.cpp. Non-blocking, kept from child processes, and
// closed on destruction. Error codes are the platform's own (errno,
// WSAGetLastError()); SocketErrorText says them.
class Socket {
 public:
  Socket() = default;
  Socket(Socket&& other) noexcept : handle_(std::exchange(other.handle_, NoHandle)) {}
  Socket& operator=(Socket&& other) noexcept {
    if (this != &other) {
      if (IsOpen()) Close(handle_);
      handle_ = std::exchange(other.handle_, NoHandle);
    }
    return *this;
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket() {
    if (IsOpen()) Close(handle_);
  }

  bool IsOpen() const { return handle_ != NoHandle; }

  // A socket for `entry` with its connection begun: connected, or `pending`
  // until it can be written to; none, with the reason in `error`, when it
  // failed at once.
  static Socket StartConnect(const ::addrinfo& entry, int& error, bool& pending);

  enum class Event { Readable, Writable };
  enum class Wait { Ready, TimedOut, Interrupted };
  // One wait of at most `timeoutMs` for `event`. A failed socket is Ready,
  // for the following call to report; a signal may cut the wait short.
  Wait WaitFor(Event event, int timeoutMs) const;

  // The error a connection in progress or a broken one left; 0 for none.
  int PendingError() const;
  // Every byte leaves at once (no Nagle).
  void SendAtOnce() const;

  // What one send or receive did: `count` bytes moved, or nothing for now
  // (`wouldBlock`), or the server closed its side (`closed`, receive only),
  // or it failed with `error`.
  struct Transfer {
    std::size_t count = 0;
    bool wouldBlock = false;
    bool closed = false;
    int error = 0;
  };
  Transfer Send(const std::uint8_t* data, std::size_t size) const;
  Transfer Receive(std::uint8_t* data, std::size_t size) const;

  // How many received bytes wait to be read; -1 with `error` set when it
  // cannot be told.
  int Queued(int& error) const;
  // Tells the server no more comes: 0, or the error (a connection that is
  // gone already counts as reset).
  int ShutdownSending() const;

  // Whether the server has closed its side, or the connection failed (with
  // `error` set), seen without reading.
  enum class Peer { Open, Closed, Failed };
  Peer PeerState(int& error) const;

 private:
  static constexpr std::intptr_t NoHandle = -1;
  explicit Socket(std::intptr_t handle) : handle_(handle) {}
  static void Close(std::intptr_t handle);

  std::intptr_t handle_ = NoHandle;  // a file descriptor, or a Winsock SOCKET
};

struct AddressListDeleter {
  void operator()(::addrinfo* list) const;
};
using AddressList = std::unique_ptr<::addrinfo, AddressListDeleter>;

// The addresses of `port`'s server; throws PortError naming the port and
// saying why it cannot be resolved.
AddressList ResolveServer(const PortAddress& port);
// The address after `entry` in its list, or null.
const ::addrinfo* NextAddress(const ::addrinfo* entry);
// The address of `entry` with its port number, as the platform holds it.
std::string AddressBytes(const ::addrinfo* entry);
// Each address of `port`'s server with its port number, as bytes that are
// equal for one address whatever name led to it (localhost, 127.0.0.1);
// empty when the host cannot be resolved (ServerEndpoints.cpp).
std::vector<std::string> ServerEndpoints(const PortAddress& port);

int TimedOutError();
// The server reset the connection, or it broke under a send.
bool IsConnectionReset(int error);
std::string SocketErrorText(int error);

}  // namespace qvr
