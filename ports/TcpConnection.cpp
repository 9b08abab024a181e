#include "ports/TcpConnection.h"

#include <algorithm>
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
// How long the end of a session waits for the server to let go of the line.
constexpr int CloseTimeoutMs = 2000;
// After the last byte's line time, for the server's own handling.
constexpr std::chrono::milliseconds LingerMargin(100);
// Long waits are cut into slices this long to look at the interrupt flag.
constexpr int WaitSliceMs = 50;

}  // namespace

TcpConnection::TcpConnection(const PortAddress& port, const PortOptions& options)
    : port_(port), options_(options), peer_(HostAndPort(port.server)) {
  const AddressList list = ResolveServer(port_);
  int error = 0;
  for (const addrinfo* entry = list.get(); entry != nullptr && !socket_.IsOpen();
       entry = NextAddress(entry)) {
    socket_ = Connect(*entry, error);
  }
  if (!socket_.IsOpen()) {
    throw PortError(port_.description + ": cannot connect to " + peer_ + ": " + SocketErrorText(error));
  }
  socket_.SendAtOnce();
}

Socket TcpConnection::Connect(const addrinfo& entry, int& error) const {
  bool pending = false;
  Socket socket = Socket::StartConnect(entry, error, pending);
  if (pending) {
    error =
        WaitOn(socket, Socket::Event::Writable, ConnectTimeoutMs) ? socket.PendingError() : TimedOutError();
  }
  if (error != 0) return {};
  return socket;
}

// Signals do not shorten the wait; the interrupt flag does.
bool TcpConnection::WaitOn(const Socket& socket, Socket::Event event, int timeoutMs) const {
  const Deadline deadline = Deadline::In(timeoutMs);
  for (;;) {
    ThrowIfInterrupted(options_.interrupt);
    const int slice = deadline.SliceMs(WaitSliceMs);
    const Socket::Wait wait = socket.WaitFor(event, slice);
    if (wait == Socket::Wait::Ready) return true;  // or failed: the following call reports the error
    if (wait == Socket::Wait::TimedOut && slice == 0) return false;
  }
}

void TcpConnection::SleepUntil(Deadline::Clock::time_point end) const {
  for (auto now = Deadline::Clock::now(); now < end; now = Deadline::Clock::now()) {
    ThrowIfInterrupted(options_.interrupt);
    std::this_thread::sleep_for(
        std::min<Deadline::Clock::duration>(end - now, std::chrono::milliseconds(WaitSliceMs)));
  }
}

void TcpConnection::SendToLine(const std::vector<std::uint8_t>& bytes, std::size_t lineBytes) {
  Send(bytes, "cannot write");
  lineFree_ = std::max(lineFree_, Deadline::Clock::now()) +
              std::chrono::ceil<Deadline::Clock::duration>(LineTime(options_.line, lineBytes));
}

void TcpConnection::NoteDeviceByte() { lineFree_ = std::min(lineFree_, Deadline::Clock::now()); }

void TcpConnection::Drain() const { SleepUntil(lineFree_); }

void TcpConnection::Send(const std::vector<std::uint8_t>& bytes, const char* what) {
  FailIfClosed(what);
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const Socket::Transfer transfer = socket_.Send(bytes.data() + sent, bytes.size() - sent);
    if (transfer.error != 0) Fail(what, transfer.error);
    sent += transfer.count;
    if (transfer.wouldBlock && !WaitFor(Socket::Event::Writable, SendTimeoutMs)) Fail(what, TimedOutError());
  }
}

std::optional<std::uint8_t> TcpConnection::Receive(int timeoutMs, const char* what) {
  const Deadline deadline = Deadline::In(timeoutMs);
  while (next_ == buffer_.size()) {
    // A wake-up without data waits again for the rest of the time; a wait
    // that had nothing left was the last look.
    const int left = deadline.LeftMs();
    if (!Fill(left, what) && left == 0) return std::nullopt;
  }
  return buffer_[next_++];
}

std::vector<std::uint8_t> TcpConnection::TakeWaiting(const char* what) {
  std::vector<std::uint8_t> waiting(buffer_.begin() + static_cast<std::ptrdiff_t>(next_), buffer_.end());
  buffer_.clear();
  next_ = 0;
  int error = 0;
  int queued = socket_.Queued(error);
  if (queued < 0) Fail(what, error);
  while (queued > 0 && Fill(0, what)) {
    const std::size_t taken = std::min(buffer_.size(), static_cast<std::size_t>(queued));
    waiting.insert(waiting.end(), buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(taken));
    next_ = taken;
    queued -= static_cast<int>(taken);
  }
  return waiting;
}

bool TcpConnection::Fill(int timeoutMs, const char* what) {
  if (!WaitFor(Socket::Event::Readable, timeoutMs)) return false;
  buffer_.resize(ReceiveChunk);
  next_ = 0;
  const Socket::Transfer received = socket_.Receive(buffer_.data(), buffer_.size());
  if (received.closed) Closed(what);
  if (received.error != 0) Fail(what, received.error);
  buffer_.resize(received.count);
  return !buffer_.empty();
}

// A server drops what it has not yet put on the line when the client goes
// (ser2net even flushes the line). So the bytes sent last (the end record)
// are given their time on the line, and the server is then left to close
// first. An orderly close, also one the server began once the device was
// done, lets the line go with everything sent; a reset or an error says the
// last bytes may have been dropped.
void TcpConnection::Finish() {
  const char* what = "cannot finish";
  SleepUntil(lineFree_ + LingerMargin);
  if (const int error = socket_.PendingError(); error != 0) Fail(what, error);
  if (const int error = socket_.ShutdownSending(); error != 0) Fail(what, error);
  const Deadline deadline = Deadline::In(CloseTimeoutMs);
  std::uint8_t drained[ReceiveChunk];
  while (WaitFor(Socket::Event::Readable, deadline.LeftMs())) {
    const Socket::Transfer received = socket_.Receive(drained, sizeof drained);
    if (received.closed) return;
    if (received.error != 0) Fail(what, received.error);
  }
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
  throw PortError(port_.description + ": " + what + ": the connection was closed by " + peer_);
}

void TcpConnection::Fail(const char* what, int error) {
  const std::string reason =
      IsConnectionReset(error) ? "the connection was reset by " + peer_ : SocketErrorText(error);
  throw PortError(port_.description + ": " + what + ": " + reason);
}

}  // namespace qvr
