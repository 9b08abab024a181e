#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "ports/PortName.h"

namespace qvr {

// One TCP connection as the platform makes it: POSIX sockets in
// SocketPosix.cpp, Winsock in SocketWin32.cpp. Non-blocking, with Nagle's
// algorithm off; closed on destruction. Error codes are the platform's own
// (errno, WSAGetLastError()); ErrorText says them.
class Socket {
 public:
  // Connects to the server of `port` within `timeoutMs`; throws PortError
  // naming the port and saying why it could not resolve or connect.
  Socket(const PortAddress& port, int timeoutMs);
  ~Socket();
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  enum class Event { Readable, Writable };
  // Waits for `event`; false on a time-out. Signals do not shorten the wait;
  // a failure returns true, for the following call to report.
  bool WaitFor(Event event, int timeoutMs) const;

  // What one send or receive did: `count` bytes moved, or nothing for now
  // (`wouldBlock`), or the server closed its side (`closed`, receive only),
  // or it failed with `error`.
  struct Transfer {
    std::size_t count = 0;
    bool wouldBlock = false;
    bool closed = false;
    int error = 0;
  };
  Transfer Send(const std::uint8_t* data, std::size_t size);
  Transfer Receive(std::uint8_t* data, std::size_t size);

  // Whether the server has closed its side, or the connection failed (with
  // `error` set), seen without reading.
  enum class Peer { Open, Closed, Failed };
  Peer PeerState(int& error) const;

  // Tells the server no more comes; false when it cannot be told.
  bool ShutdownSending();

  static int TimedOutError();
  // The server reset the connection, or it broke under a send.
  static bool IsReset(int error);
  static std::string ErrorText(int error);

 private:
  std::intptr_t handle_ = -1;
};

}  // namespace qvr
