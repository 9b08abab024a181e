#include "tests/support/MisbehavingServer.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cstdint>
#include <string_view>
#include <system_error>
#include <vector>

#include "ports/Telnet.h"

namespace qvr::test {

namespace {

constexpr int SliceMs = 20;

// Waits up to a slice for `events` on `fd`; false on a time-out or a stop.
bool Ready(int fd, short events, const std::stop_token& stop) {
  pollfd entry{fd, events, 0};
  return !stop.stop_requested() && ::poll(&entry, 1, SliceMs) == 1;
}

bool SendAll(int fd, const std::vector<std::uint8_t>& bytes) {
  return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

// Sends `pattern` again and again, as fast as the connection takes it, until
// the client goes or a stop is asked for: the client never finds its
// receive buffer empty.
void SendWithoutEnd(int client, const std::vector<std::uint8_t>& pattern, const std::stop_token& stop) {
  std::vector<std::uint8_t> chunk;
  while (chunk.size() < 65536) chunk.insert(chunk.end(), pattern.begin(), pattern.end());
  // A send that takes part of the chunk goes on where it stopped, so that the
  // pattern stays whole on the wire.
  std::size_t next = 0;
  while (!stop.stop_requested()) {
    const ssize_t sent = ::send(client, chunk.data() + next, chunk.size() - next, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) {
      next = (next + static_cast<std::size_t>(sent)) % chunk.size();
    } else if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
      Ready(client, POLLOUT, stop);
    } else {
      return;
    }
  }
}

void Reset(int client) {
  const linger abort{.l_onoff = 1, .l_linger = 0};
  ::setsockopt(client, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
}

// Passes the client's bytes on to the device until the client has sent the
// whole end record, which it keeps. The kernel's bytes are each echoed
// before the next comes, so they all pass: the end record is looked for only
// after the probe, the sync, the kernel's length and the kernel.
class EndRecordCatcher {
 public:
  explicit EndRecordCatcher(int device) : device_(device) {}

  bool Pass(const std::uint8_t* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      if (passed_ < BeforeTheRecords) {
        ++passed_;
        (void)::write(device_, &bytes[i], 1);
        continue;
      }
      held_.push_back(bytes[i]);
      if (std::string_view(EndRecord).starts_with(
              std::string_view(reinterpret_cast<char*>(held_.data()), held_.size()))) {
        if (held_.size() == sizeof EndRecord - 1) return true;
        continue;
      }
      (void)::write(device_, held_.data(), held_.size());
      held_.clear();
    }
    return false;
  }

 private:
  static constexpr char EndRecord[] = ":00000001FF\r\n";
  static constexpr std::size_t BeforeTheRecords = 1 + 1 + 2 + 1024;
  int device_;
  std::size_t passed_ = 0;
  std::vector<std::uint8_t> held_;
};

}  // namespace

MisbehavingServer::MisbehavingServer(Behaviour behaviour)
    : listener_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(listener_.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_.Get(), 4) != 0 ||
      ::getsockname(listener_.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::system_error(errno, std::generic_category(), "misbehaving server on 127.0.0.1");
  }
  port_ = ntohs(address.sin_port);
  thread_ = std::jthread(
      [this, behaviour = std::move(behaviour)](std::stop_token stop) { Serve(stop, behaviour); });
}

MisbehavingServer::~MisbehavingServer() {
  thread_.request_stop();
  thread_.join();
}

void MisbehavingServer::Serve(const std::stop_token& stop, const Behaviour& behaviour) const {
  while (!stop.stop_requested()) {
    if (!Ready(listener_.Get(), POLLIN, stop)) continue;
    const FileDescriptor client(::accept4(listener_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (client.IsOpen()) behaviour(client.Get(), stop);
  }
}

MisbehavingServer::Behaviour MisbehavingServer::Silent() {
  return [](int client, const std::stop_token& stop) {
    std::uint8_t buffer[256];
    while (!stop.stop_requested()) {
      if (Ready(client, POLLIN, stop) && ::recv(client, buffer, sizeof buffer, 0) <= 0) return;
    }
  };
}

MisbehavingServer::Behaviour MisbehavingServer::ClosesAtOnce() {
  return [](int, const std::stop_token&) {};
}

MisbehavingServer::Behaviour MisbehavingServer::Floods() {
  return [](int client, const std::stop_token& stop) {
    SendWithoutEnd(client, {0x00}, stop);
  };
}

MisbehavingServer::Behaviour MisbehavingServer::ChattersInTelnet() {
  return [](int client, const std::stop_token& stop) {
    using namespace telnet;
    if (!SendAll(client, {Iac, Do, ComPortOption})) return;
    constexpr std::uint8_t Nop = 0xF1;
    SendWithoutEnd(client, {Iac, Nop}, stop);
  };
}

MisbehavingServer::Behaviour MisbehavingServer::ResetsOnTheEndRecord(std::string device) {
  return [device = std::move(device)](int client, const std::stop_token& stop) {
    const FileDescriptor line(::open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!line.IsOpen()) return;
    EndRecordCatcher catcher(line.Get());
    std::uint8_t buffer[512];
    while (!stop.stop_requested()) {
      pollfd entries[2] = {{client, POLLIN, 0}, {line.Get(), POLLIN, 0}};
      if (::poll(entries, 2, SliceMs) <= 0) continue;
      if (entries[0].revents != 0) {
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) return;
        if (catcher.Pass(buffer, static_cast<std::size_t>(n))) return Reset(client);
      }
      if (entries[1].revents != 0) {
        const ssize_t n = ::read(line.Get(), buffer, sizeof buffer);
        if (n > 0) SendAll(client, {buffer, buffer + n});
      }
    }
  };
}

}  // namespace qvr::test
