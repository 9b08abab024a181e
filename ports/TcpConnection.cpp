#include "ports/TcpConnection.h"

#include <thread>

#include "ports/PortError.h"

namespace qvr {

namespace {

// A server on the local network answers well within this; a silent address
// must not hold the user for the system's default of minutes.
constexpr int ConnectTimeoutMs = 5000;
// A byte that cannot be handed to the system within this means the server
// stopped reading.
constexpr int SendTimeoutMs = 2000;
constexpr std::size_t ReceiveChunk = 256;
// How long closing waits for the server to let go of the line.
constexpr int CloseTimeoutMs = 2000;
// After the last byte's line time, for the server's own handling.
constexpr std::chrono::milliseconds LingerMargin(100);

}  // namespace

TcpConnection::TcpConnection(const PortAddress& port, const LineSettings& line)
    : port_(port), line_(line), peer_(HostAndPort(port.server)), socket_(port, ConnectTimeoutMs) {}

TcpConnection::~TcpConnection() {
  // A server drops what it has not yet put on the line when the client goes
  // (ser2net even flushes the line). So the bytes sent last (the end record)
  // are given their time on the line before closing, and the server is then
  // left to close first.
  if (!broken_) std::this_thread::sleep_until(lineFree_ + LingerMargin);
  if (!broken_ && socket_.ShutdownSending()) {
    const Deadline deadline = Deadline::In(CloseTimeoutMs);
    std::uint8_t drained[ReceiveChunk];
    while (!deadline.Passed()) {
      if (!socket_.WaitFor(Socket::Event::Readable, deadline.LeftMs())) break;
      const Socket::Transfer received = socket_.Receive(drained, sizeof drained);
      if (received.closed || received.error != 0) break;
    }
  }
}

void TcpConnection::SendToLine(const std::vector<std::uint8_t>& bytes, std::size_t lineBytes) {
  Send(bytes, "cannot write");
  lineFree_ = std::max(lineFree_, Deadline::Clock::now()) + LineTime(line_, lineBytes);
}

void TcpConnection::NoteDeviceByte() { lineFree_ = std::min(lineFree_, Deadline::Clock::now()); }

void TcpConnection::Drain() const { std::this_thread::sleep_until(lineFree_); }

void TcpConnection::Send(const std::vector<std::uint8_t>& bytes, const char* what) {
  FailIfClosed(what);
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const Socket::Transfer transfer = socket_.Send(bytes.data() + sent, bytes.size() - sent);
    if (transfer.error != 0) Fail(what, transfer.error);
    sent += transfer.count;
    if (transfer.wouldBlock && !socket_.WaitFor(Socket::Event::Writable, SendTimeoutMs)) {
      Fail(what, Socket::TimedOutError());
    }
  }
}

std::optional<std::uint8_t> TcpConnection::Receive(int timeoutMs, const char* what) {
  const Deadline deadline = Deadline::In(timeoutMs);
  while (next_ == buffer_.size()) {
    // A wake-up without data (a signal) waits again for the rest of the
    // time; a wait that had nothing left was the last look.
    const int left = deadline.LeftMs();
    if (!Fill(left, what) && left == 0) return std::nullopt;
  }
  return buffer_[next_++];
}

void TcpConnection::DiscardReceived() {
  buffer_.clear();
  next_ = 0;
  while (Fill(0, "cannot purge")) {
    buffer_.clear();
    next_ = 0;
  }
}

bool TcpConnection::Fill(int timeoutMs, const char* what) {
  if (!socket_.WaitFor(Socket::Event::Readable, timeoutMs)) return false;
  buffer_.resize(ReceiveChunk);
  next_ = 0;
  const Socket::Transfer received = socket_.Receive(buffer_.data(), buffer_.size());
  if (received.closed) Closed(what);
  if (received.error != 0) Fail(what, received.error);
  buffer_.resize(received.count);
  return !buffer_.empty();
}

void TcpConnection::FailIfClosed(const char* what) {
  int error = 0;
  switch (socket_.PeerState(error)) {
    case Socket::Peer::Open:
      return;
    case Socket::Peer::Failed:
      Fail(what, error);
    case Socket::Peer::Closed:
      Closed(what);
  }
}

void TcpConnection::Closed(const char* what) {
  broken_ = true;
  throw PortError(port_.description + ": " + what + ": the connection was closed by " + peer_);
}

void TcpConnection::Fail(const char* what, int error) {
  broken_ = true;
  const std::string reason =
      Socket::IsReset(error) ? "the connection was reset by " + peer_ : Socket::ErrorText(error);
  throw PortError(port_.description + ": " + what + ": " + reason);
}

}  // namespace qvr
