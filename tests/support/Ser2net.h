#pragma once

#include <memory>
#include <string>

#include "tests/support/Subprocess.h"
#include "tests/support/TempDir.h"

namespace qvr::test {

// How ser2net offers the line on its TCP port.
enum class NetworkMode { Raw, Rfc2217 };

// The server settings that delay each answer of the device; a download wants
// both off, which is not ser2net's default.
struct Ser2netDelays {
  bool charDelay = false;  // gather the device's bytes for two character times
  bool nagle = false;      // Nagle's algorithm on the server's socket (no "nodelay")
};

// Debian's ser2net, run as a child process, bridging the serial device at
// `devicePath` to a free TCP port on 127.0.0.1 at 9600 8N1.
class Ser2net {
 public:
  Ser2net(const std::string& devicePath, NetworkMode mode, Ser2netDelays delays = {});

  // The port name that reaches the device through the server.
  std::string Url() const;
  // Kills the server at once, as a crash or a pulled cable would.
  void Kill();

 private:
  NetworkMode mode_;
  TempDir dir_;
  std::unique_ptr<Subprocess> process_;
  int tcpPort_ = 0;
};

// A TCP port on 127.0.0.1 held, while the object lives, by a socket that
// does not listen: a connection to it is refused, and no one else gets it.
class RefusingLoopbackPort {
 public:
  RefusingLoopbackPort();
  ~RefusingLoopbackPort();
  RefusingLoopbackPort(const RefusingLoopbackPort&) = delete;
  RefusingLoopbackPort& operator=(const RefusingLoopbackPort&) = delete;

  int Port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// The URL of `mode` for 127.0.0.1:`port`.
std::string LoopbackUrl(NetworkMode mode, int port);

}  // namespace qvr::test
