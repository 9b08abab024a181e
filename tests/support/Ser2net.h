#pragma once

#include <memory>
#include <string>

#include "Subprocess.h"
#include "TempDir.h"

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
  int TcpPort() const { return tcpPort_; }
  // Kills the server at once, as a crash or a pulled cable would.
  void Kill();

 private:
  NetworkMode mode_;
  int tcpPort_;
  TempDir dir_;
  std::unique_ptr<Subprocess> process_;
};

// A TCP port on 127.0.0.1 that nothing listens on right now.
int FreeLoopbackPort();

// The URL of `mode` for 127.0.0.1:`port`.
std::string LoopbackUrl(NetworkMode mode, int port);

}  // namespace qvr::test
