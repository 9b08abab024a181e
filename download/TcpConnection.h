#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "NetworkAddress.h"

namespace qvr {

// A failure of the connection; the text is the reason alone, without the port.
class ConnectionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One TCP connection to a serial device server, with Nagle's algorithm off
// so that every byte leaves at once. Closed on destruction.
class TcpConnection {
 public:
  // Connects within a few seconds; throws ConnectionError with the system's reason.
  explicit TcpConnection(const NetworkAddress& address);
  ~TcpConnection();
  TcpConnection(const TcpConnection&) = delete;
  TcpConnection& operator=(const TcpConnection&) = delete;

  // Sends all of `bytes` in one request; throws ConnectionError.
  void Send(const std::vector<std::uint8_t>& bytes);
  // The same for bytes meant for the device, which the device has then to answer.
  void SendToDevice(const std::vector<std::uint8_t>& bytes);
  // The next byte received, or nothing when none arrives within `timeoutMs`;
  // throws ConnectionError when the server closed the connection.
  std::optional<std::uint8_t> Receive(int timeoutMs);
  // Drops every byte received so far, without waiting for more.
  void DiscardReceived();
  // The device answered: what was sent before has reached it.
  void NoteAnswer() { unanswered_ = 0; }

 private:
  // Reads what the socket holds into the buffer, waiting up to `timeoutMs`
  // for something; false when nothing came.
  bool Fill(int timeoutMs);
  // A server that closed its side has let go of the line: bytes sent now
  // would be accepted here and never reach the device.
  void FailIfClosed();
  [[noreturn]] void Closed();
  [[noreturn]] void Fail(const std::string& what, int error);

  std::string peer_;  // HOST:PORT, for messages
  int fd_ = -1;
  std::vector<std::uint8_t> buffer_;
  std::size_t next_ = 0;        // first unread byte of buffer_
  std::size_t unanswered_ = 0;  // bytes sent to the device since it last answered
  bool broken_ = false;
};

}  // namespace qvr
