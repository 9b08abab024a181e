#include "tests/support/PostgresServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "common/FileDescriptor.h"
#include "tests/support/Subprocess.h"

namespace qvr::test {

namespace {

using namespace std::chrono_literals;

constexpr char Owner[] = "postgres";
constexpr int PortAttempts = 5;

// The bin folder of the newest PostgreSQL server installed; empty when none is.
std::string ServerBin() {
  std::vector<std::filesystem::path> found;
  std::error_code error;
  // Each folder with bin/initdb counts. A missing /usr/lib/postgresql sets error and yields no
  // entries instead of throwing.
  for (const auto& version : std::filesystem::directory_iterator("/usr/lib/postgresql", error)) {
    if (std::filesystem::exists(version.path() / "bin/initdb")) found.push_back(version.path() / "bin");
  }
  if (found.empty()) return "";
  return std::max_element(found.begin(), found.end(),
                          [](const auto& a, const auto& b) {
                            // Folder names compare as numbers, so 9 ranks below 16, where a string
                            // comparison would rank it above. stoi throws on a name that does not
                            // start with a number.
                            return std::stoi(a.parent_path().filename()) <
                                   std::stoi(b.parent_path().filename());
                          })
      ->string();
}

// A TCP port on 127.0.0.1 that no one listens on now.
int FreeLoopbackPort() {
  // Binding to port 0 lets the system pick an unused port, read back with getsockname. The probe
  // socket closes on return, so the port is only known to be free at that moment.
  const FileDescriptor probe(::socket(AF_INET, SOCK_STREAM, 0));
  sockaddr_in address{.sin_family = AF_INET, .sin_port = 0, .sin_addr = {htonl(INADDR_LOOPBACK)}};
  socklen_t length = sizeof address;
  if (!probe.IsOpen() || ::bind(probe.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(probe.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw std::runtime_error(std::string("cannot find a free port on 127.0.0.1: ") + std::strerror(errno));
  return ntohs(address.sin_port);
}

std::string PercentEncoded(const std::string& path) {
  std::string encoded;
  // Only slashes are encoded, so /tmp/x becomes %2Ftmp%2Fx and fits in the URL's host part.
  for (const char c : path) encoded += c == '/' ? std::string("%2F") : std::string(1, c);
  return encoded;
}

}  // namespace

std::string PostgresServer::Missing() {
  if (ServerBin().empty())
    return "PostgreSQL's server is not installed (Debian package postgresql; scripts/install-deps installs "
           "it)";
  // As root the programs run as postgres, so that account must exist.
  if (::geteuid() == 0 && !::getpwnam(Owner))
    return "the user postgres, which runs the server for root, is missing: reinstall the package postgresql";
  return "";
}

PostgresServer::PostgresServer(bool durable, Listen listen) : bin_(ServerBin()), durable_(durable) {
  if (!Missing().empty()) throw std::runtime_error(Missing());
  // initdb reads the password from this file through --pwfile.
  const std::filesystem::path passwordFile = dir_.Write("password", Password);
  if (::geteuid() == 0) {
    const passwd* owner = ::getpwnam(Owner);
    // The folder and the password file both go to postgres, because initdb, run as that user,
    // makes data inside the folder and reads the file.
    for (const auto& path : {dir_.Path(), passwordFile}) {
      if (::chown(path.c_str(), owner->pw_uid, owner->pw_gid) != 0)
        throw std::runtime_error("cannot hand " + path.string() + " to the user postgres");
    }
    asOwner_ = {"setpriv", "--reuid=" + std::to_string(owner->pw_uid),
                "--regid=" + std::to_string(owner->pw_gid), "--clear-groups", "--"};
  }
  Run("initdb",
      {"--pgdata", (dir_.Path() / "data").string(), "--username", User, "--pwfile", passwordFile.string(),
       "--auth", "scram-sha-256", "--encoding", "UTF8", "--locale", "C", "--no-sync"});
  // In socket mode port_ stays 0, which Start and Url read as no TCP.
  if (listen == Listen::Socket) {
    Start();
    return;
  }
  // Another test may take the free port first: then the server cannot listen, and tries another.
  for (int attempt = 1;; ++attempt) {
    port_ = FreeLoopbackPort();
    try {
      Start();
      return;
    } catch (const std::runtime_error&) {
      if (attempt == PortAttempts) throw;
    }
  }
}

PostgresServer::~PostgresServer() {
  if (!running_) return;
  try {
    // Immediate mode skips a clean shutdown, since the data is thrown away next.
    Run("pg_ctl", {"--pgdata", (dir_.Path() / "data").string(), "--mode", "immediate", "--wait", "stop"});
  } catch (const std::exception&) {
    // The folder goes with the object all the same.
  }
}

std::string PostgresServer::Url() const {
  const std::string host =
      port_ ? "127.0.0.1:" + std::to_string(port_) : PercentEncoded(dir_.Path().string());
  return std::string("postgresql://") + User + "@" + host + "/postgres";
}

void PostgresServer::Start() {
  // Without a port no TCP at all: the socket in the folder is the only way in.
  const std::string tcp = port_ ? "-c listen_addresses=127.0.0.1 -p " + std::to_string(port_)
                                : std::string("-c listen_addresses=''");
  // -k puts the Unix socket in the folder; fsync follows durable_.
  const std::string settings =
      "-k " + dir_.Path().string() + " " + tcp + " -c fsync=" + (durable_ ? "on" : "off");
  Run("pg_ctl", {"--pgdata", (dir_.Path() / "data").string(), "--log", (dir_.Path() / "server.log").string(),
                 "--options", settings, "--wait", "start"});
  // Only reached when pg_ctl succeeded, because Run throws otherwise.
  running_ = true;
}

void PostgresServer::Stop() {
  Run("pg_ctl", {"--pgdata", (dir_.Path() / "data").string(), "--mode", "fast", "--wait", "stop"});
  running_ = false;
}

void PostgresServer::Run(const std::string& program, std::vector<std::string> arguments) const {
  std::vector<std::string> argv = asOwner_;
  argv.push_back(bin_ + "/" + program);
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  // The program runs inside the folder. A result of 0 from Wait within 60 s counts as success.
  Subprocess process(argv, {.directory = dir_.Path()});
  if (process.Wait(60s) == 0) return;
  // Before the server has ever started there is no log, and this reads as an empty string.
  std::ifstream log(dir_.Path() / "server.log");
  const std::string serverLog{std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()};
  throw std::runtime_error(program + " failed: " + process.Out() + process.Err() + serverLog);
}

}  // namespace qvr::test
