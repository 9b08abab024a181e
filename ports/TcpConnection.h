#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/Deadline.h"
#include "ports/PortBackend.h"
#include "ports/Socket.h"

namespace qvr {

// One TCP connection to a serial device server, with Nagle's algorithm off
// so that every byte leaves at once. Every failure throws PortError naming
// the port; every wait that could last ends with Interrupted when the user
// stops.
//
// The server puts the bytes on its line at the line's rate, on its own time;
// nothing tells a client when a byte has left the server's port. So the
// connection keeps the time at which the bytes handed over so far will have
// had their line time, and Drain waits for it, as tcdrain does on a UART.
class TcpConnection {
 public:
  // Connects within a few seconds.
  TcpConnection(const PortAddress& port, const PortOptions& options);
  // Closes at once; Finish is the orderly end.
  ~TcpConnection() = default;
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
  // The bytes received and not read yet, without waiting for more: what a
  // purge drops. Bytes that keep coming while it takes them are left.
  std::vector<std::uint8_t> TakeWaiting(const char* what);
  // A byte of the device came: it answered what it was sent, so those bytes
  // have left the server's line.
  void NoteDeviceByte();
  // Gives the last bytes their line time, then tells the server the session
  // is over and waits for it to close its side. A reset or an error on the
  // way means the last bytes may not have reached the device: PortError.
  void Finish();

 private:
  // Waits for `event` on `socket` up to `timeoutMs`, in slices that look at
  // the interrupt flag; false when the time ran out.
  bool WaitOn(const Socket& socket, Socket::Event event, int timeoutMs) const;
  bool WaitFor(Socket::Event event, int timeoutMs) const { return WaitOn(socket_, event, timeoutMs); }
  void SleepUntil(Deadline::Clock::time_point end) const;
  // A socket connected to one address, or none with the reason in `error`.
  Socket Connect(const ::addrinfo& entry, int& error) const;
  // Reads what the socket holds into the buffer, waiting up to `timeoutMs`
  // for something; false when nothing came.
  bool Fill(int timeoutMs, const char* what);
  // A server that closed its side has let go of the line: bytes sent now
  // would be accepted here and never reach the device.
  void FailIfClosed(const char* what);
  [[noreturn]] void Closed(const char* what);
  [[noreturn]] void Fail(const char* what, int error);

  const PortAddress port_;
  const PortOptions options_;
  std::string peer_;  // HOST:PORT, for messages
  Socket socket_;
  std::vector<std::uint8_t> buffer_;
  std::size_t next_ = 0;                    // first unread byte of buffer_
  Deadline::Clock::time_point lineFree_{};  // when the bytes sent so far have left the server's line
};

}  // namespace qvr
