#pragma once

#include <functional>
#include <stop_token>
#include <string>
#include <thread>

#include "common/FileDescriptor.h"
#include "tests/support/Ser2net.h"

namespace qvr::test {

// A serial device server gone wrong, on 127.0.0.1: it serves one client
// after another, each with the same behaviour, on a thread of its own until
// the object goes.
class MisbehavingServer {
 public:
  // Serves one client on `client` until it is done or a stop is asked for.
  using Behaviour = std::function<void(int client, const std::stop_token& stop)>;

  explicit MisbehavingServer(Behaviour behaviour);
  ~MisbehavingServer();
  MisbehavingServer(const MisbehavingServer&) = delete;
  MisbehavingServer& operator=(const MisbehavingServer&) = delete;

  std::string Url(NetworkMode mode) const { return LoopbackUrl(mode, port_); }

  // Says nothing, and closes only when the client does.
  static Behaviour Silent();
  // Closes the connection as soon as it is made.
  static Behaviour ClosesAtOnce();
  // Sends the byte 00 without end.
  static Behaviour Floods();
  // Agrees to the COM port option, then sends Telnet commands (NOP) without end.
  static Behaviour ChattersInTelnet();
  // Passes the bytes between the client and the serial device at `device`,
  // but resets the connection once the client has handed over the end
  // record, which never reaches the device. The device must answer the
  // first probe.
  static Behaviour ResetsOnTheEndRecord(std::string device);

 private:
  void Serve(const std::stop_token& stop, const Behaviour& behaviour) const;

  FileDescriptor listener_;
  int port_ = 0;
  std::jthread thread_;
};

}  // namespace qvr::test
