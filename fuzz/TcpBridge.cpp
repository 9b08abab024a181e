/*
 * Relays bytes between one TCP client on the loopback address and a serial device, on a thread of
 * its own. The constructor binds a port the system picks, starts listening and only then starts
 * the thread. Serve waits for a single connection, opens the device, and then copies data both
 * ways in 5 ms poll slices until a stop is requested or either end closes or fails. The destructor
 * stops and joins that thread before closing the listener it polls.
 */
#include "fuzz/TcpBridge.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>

#include "common/FileDescriptor.h"

namespace qvr::fuzz {

namespace {

constexpr int SliceMs = 5;

[[noreturn]] void Fail(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

// Writes all of `data`; false when `to` is gone. A socket whose client left
// must not raise SIGPIPE in the test process.
bool WriteAll(int to, bool toSocket, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = toSocket ? ::send(to, data, size, MSG_NOSIGNAL) : ::write(to, data, size);
    // EINTR and EAGAIN retry without advancing; any other error means the far end is gone.
    if (n < 0 && errno != EINTR && errno != EAGAIN) return false;
    if (n > 0) {
      data += n;
      size -= static_cast<std::size_t>(n);
    }
  }
  return true;
}

}  // namespace

TcpBridge::TcpBridge(const std::string& devicePath) : devicePath_(devicePath) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) Fail("socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // The port stays zero from the value-initialisation, so bind takes any free port and getsockname
  // reads it back into `address`.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 1) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    // errno is saved first because close may change it.
    const int error = errno;
    ::close(listener_);
    throw std::system_error(error, std::generic_category(), "bridge on 127.0.0.1");
  }
  port_ = ntohs(address.sin_port);
  // The thread starts only after listener_ and port_ are set, since Serve reads listener_ at once.
  thread_ = std::jthread([this](std::stop_token stop) { Serve(stop); });
}

TcpBridge::~TcpBridge() {
  thread_.request_stop();
  thread_.join();
  ::close(listener_);
}

void TcpBridge::Serve(const std::stop_token& stop) {
  pollfd waiting{listener_, POLLIN, 0};
  // Short poll slices let a stop request end the wait within about 5 ms even when no client ever
  // connects.
  while (!stop.stop_requested() && ::poll(&waiting, 1, SliceMs) <= 0) {
  }
  if (stop.stop_requested()) return;
  const FileDescriptor client(::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC));
  const FileDescriptor device(::open(devicePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  // If either the accept or the open failed, the bridge forwards nothing.
  if (!client.IsOpen() || !device.IsOpen()) return;
  const int on = 1;
  ::setsockopt(client.Get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  while (!stop.stop_requested()) {
    std::array<pollfd, 2> ends{{{client.Get(), POLLIN, 0}, {device.Get(), POLLIN, 0}}};
    if (::poll(ends.data(), ends.size(), SliceMs) <= 0) continue;
    // Any event, including a hang-up, triggers a read; a read of zero bytes or a failed one then
    // ends the session.
    if (ends[0].revents != 0 && !Forward(client.Get(), device.Get(), false)) return;
    if (ends[1].revents != 0 && !Forward(device.Get(), client.Get(), true)) return;
  }
}

bool TcpBridge::Forward(int from, int to, bool toSocket) {
  std::array<std::uint8_t, 512> buffer;
  const ssize_t n = ::read(from, buffer.data(), buffer.size());
  // An interrupted or would-block read is not the end of the stream.
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  return n > 0 && WriteAll(to, toSocket, buffer.data(), static_cast<std::size_t>(n));
}

}  // namespace qvr::fuzz
