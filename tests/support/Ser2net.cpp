#include "Ser2net.h"

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace qvr::test {

namespace {

using namespace std::chrono_literals;

std::string Config(const std::string& devicePath, NetworkMode mode, int port, Ser2netDelays delays) {
  const std::string telnet = mode == NetworkMode::Rfc2217 ? "telnet(rfc2217)," : "";
  std::ostringstream config;
  config << "connection: &device\n"
         << "  accepter: " << telnet << (delays.nagle ? "tcp" : "tcp(nodelay)") << ",127.0.0.1," << port
         << "\n"
         << "  connector: serialdev," << devicePath << ",9600n81,local\n"
         << "  options:\n"
         << "    chardelay: " << (delays.charDelay ? "true" : "false") << "\n";
  return config.str();
}

// True once a socket listens on 127.0.0.1:`port`, read from the kernel's
// table so that no connection disturbs the server.
bool Listening(int port) {
  std::ifstream table("/proc/net/tcp");
  std::string line;
  char local[16];
  std::snprintf(local, sizeof local, "0100007F:%04X", port);
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, address, remote, state;
    fields >> slot >> address >> remote >> state;
    if (address == local && state == "0A") return true;
  }
  return false;
}

}  // namespace

int FreeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd);
    throw std::runtime_error("no free TCP port on 127.0.0.1");
  }
  ::close(fd);
  return ntohs(address.sin_port);
}

std::string LoopbackUrl(NetworkMode mode, int port) {
  return (mode == NetworkMode::Rfc2217 ? "rfc2217://127.0.0.1:" : "tcp://127.0.0.1:") + std::to_string(port);
}

Ser2net::Ser2net(const std::string& devicePath, NetworkMode mode, Ser2netDelays delays)
    : mode_(mode), tcpPort_(FreeLoopbackPort()) {
  const auto config = dir_.Write("ser2net.yaml", Config(devicePath, mode, tcpPort_, delays));
  process_ =
      std::make_unique<Subprocess>(std::vector<std::string>{"ser2net", "-n", "-u", "-c", config.string(),
                                                            "-P", (dir_.Path() / "pid").string()},
                                   Launch{.directory = dir_.Path()});
  for (int tries = 0; tries < 500 && !Listening(tcpPort_); ++tries) std::this_thread::sleep_for(10ms);
  if (!Listening(tcpPort_))
    throw std::runtime_error("ser2net does not listen on 127.0.0.1:" + std::to_string(tcpPort_));
}

std::string Ser2net::Url() const { return LoopbackUrl(mode_, tcpPort_); }

void Ser2net::Kill() {
  process_->Signal(SIGKILL);
  process_->Wait(10s);
}

}  // namespace qvr::test
