#pragma once

#include <stop_token>
#include <string>
#include <thread>

namespace qvr::fuzz {

// A serial device server in miniature: forwards bytes as they are between
// one TCP client on 127.0.0.1 and the serial device at `devicePath`, and
// drops the client when the device hangs up, as a server does.
class TcpBridge {
 public:
  explicit TcpBridge(const std::string& devicePath);  // throws std::system_error
  ~TcpBridge();
  TcpBridge(const TcpBridge&) = delete;
  TcpBridge& operator=(const TcpBridge&) = delete;

  // The raw network port name the host opens.
  std::string Url() const { return "tcp://127.0.0.1:" + std::to_string(port_); }

 private:
  void Serve(const std::stop_token& stop);
  // Copies what `from` holds to `to`; false when `from` has closed or failed.
  static bool Forward(int from, int to, bool toSocket);

  std::string devicePath_;
  int listener_ = -1;
  int port_ = 0;
  std::jthread thread_;  // last: starts once everything it uses exists
};

}  // namespace qvr::fuzz
