#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/Deadline.h"
#include "ports/LineSettings.h"
#include "ports/PortName.h"
#include "ports/Socket.h"

namespace qvr {

// One TCP connection to a serial device server, with Nagle's algorithm off
// so that every byte leaves at once. Closed on destruction. Every failure
// throws PortError naming the port.
//
// The server puts the bytes on its line at the line's rate, on its own time;
// nothing tells a client when a byte has left the server's port. So the
// connection keeps the time at which the bytes handed over so far will have
// had their line time, and Drain waits for it, as tcdrain does on a UART.
class TcpConnection {
 public:
  // Connects within a few seconds.
  TcpConnection(const PortAddress& port, const LineSettings& line);
  ~TcpConnection();
  TcpConnection(const TcpConnection&) = delete;
  TcpConnection& operator=(const TcpConnection&) = delete;

  // Sends all of `bytes` in one request; `what` says what for, in the error.
  void Send(const std::vector<std::uint8_t>& bytes, const char* what);
  // The same for `lineBytes` data bytes meant for the device's line.
  void SendToLine(const std::vector<std::uint8_t>& bytes, std::size_t lineBytes);
  // Waits until the bytes sent to the line have had their line time.
  void Drain() const;
  // The next byte received, or nothing when none arrives within `timeoutMs`.
  std::optional<std::uint8_t> Receive(int timeoutMs, const char* what = "cannot read");
  // Drops every byte received so far, without waiting for more.
  void DiscardReceived();
  // A byte of the device came: it answered what it was sent, so those bytes
  // have left the server's line.
  void NoteDeviceByte();

  const std::string& Description() const { return port_.description; }

 private:
  // Reads what the socket holds into the buffer, waiting up to `timeoutMs`
  // for something; false when nothing came.
  bool Fill(int timeoutMs, const char* what);
  // A server that closed its side has let go of the line: bytes sent now
  // would be accepted here and never reach the device.
  void FailIfClosed(const char* what);
  [[noreturn]] void Closed(const char* what);
  [[noreturn]] void Fail(const char* what, int error);

  const PortAddress port_;
  const LineSettings line_;
  std::string peer_;  // HOST:PORT, for messages
  Socket socket_;
  std::vector<std::uint8_t> buffer_;
  std::size_t next_ = 0;                    // first unread byte of buffer_
  Deadline::Clock::time_point lineFree_{};  // when the bytes sent so far have left the server's line
  bool broken_ = false;
};

}  // namespace qvr
