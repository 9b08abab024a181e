#include "tests/support/Ser2net.h"

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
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

// The inodes of the sockets process `pid` holds.
std::set<std::string> SocketInodes(const std::string& pid) {
  std::set<std::string> inodes;
  std::error_code error;
  // The error_code keeps a vanished process or an unreadable folder from throwing; the loop then
  // yields nothing and the set stays empty.
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + pid + "/fd", error)) {
    const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
    // For "socket:[12345]" (14 characters), substr(8, 5) gives "12345", dropping the 8 characters
    // of "socket:[" and the closing bracket.
    if (target.starts_with("socket:[")) inodes.insert(target.substr(8, target.size() - 9));
  }
  return inodes;
}

// The port on 127.0.0.1 that process `pid` listens on, read from the
// kernel's tables so that no connection disturbs the server; 0 while none.
int ListeningPort(const std::string& pid) {
  const std::set<std::string> inodes = SocketInodes(pid);
  std::ifstream table("/proc/net/tcp");
  std::string line;
  // The first line of the table holds column titles.
  std::getline(table, line);
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
    fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
    if (state == "0A" && local.starts_with("0100007F:") && inodes.contains(inode)) {
      // The port after the colon is hex: "0100007F:1F90" gives "1F90", which is 8080.
      return std::stoi(local.substr(9), nullptr, 16);
    }
  }
  return 0;
}

// Empty while the server has not yet written the file, so the caller tries again.
std::string ReadPid(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string pid;
  in >> pid;
  return pid;
}

}  // namespace

// SOCK_CLOEXEC keeps the socket out of programs the tests start.
RefusingLoopbackPort::RefusingLoopbackPort() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // Binding to port 0 lets the system choose a free port, and getsockname reads which one it
  // chose; listen is never called, so connections are refused.
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd_);
    throw std::runtime_error("no free TCP port on 127.0.0.1");
  }
  port_ = ntohs(address.sin_port);
}

RefusingLoopbackPort::~RefusingLoopbackPort() { ::close(fd_); }

std::string LoopbackUrl(NetworkMode mode, int port) {
  return (mode == NetworkMode::Rfc2217 ? "rfc2217://127.0.0.1:" : "tcp://127.0.0.1:") + std::to_string(port);
}

Ser2net::Ser2net(const std::string& devicePath, NetworkMode mode, Ser2netDelays delays) : mode_(mode) {
  // Port 0: the system picks a free one, which no other test can take in between.
  const auto config = dir_.Write("ser2net.yaml", Config(devicePath, mode, 0, delays));
  const auto pidFile = dir_.Path() / "pid";
  process_ = std::make_unique<Subprocess>(
      std::vector<std::string>{"ser2net", "-n", "-u", "-c", config.string(), "-P", pidFile.string()},
      Launch{.directory = dir_.Path()});
  // Up to 500 tries 10 ms apart, about five seconds, ending as soon as a port is found.
  for (int tries = 0; tries < 500 && tcpPort_ == 0; ++tries) {
    std::this_thread::sleep_for(10ms);
    if (const std::string pid = ReadPid(pidFile); !pid.empty()) tcpPort_ = ListeningPort(pid);
  }
  if (tcpPort_ == 0) throw std::runtime_error("ser2net does not listen on 127.0.0.1: " + process_->Err());
}

std::string Ser2net::Url() const { return LoopbackUrl(mode_, tcpPort_); }

// Wait reaps the killed process and collects whatever output it left.
void Ser2net::Kill() {
  process_->Signal(SIGKILL);
  process_->Wait(10s);
}

}  // namespace qvr::test
