#include "tests/support/PostgresServer.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "tests/support/Subprocess.h"

namespace qvr::test {

namespace {

using namespace std::chrono_literals;

constexpr char Owner[] = "postgres";

// The bin folder of the newest PostgreSQL server installed; empty when none is.
std::string ServerBin() {
  std::vector<std::filesystem::path> found;
  std::error_code error;
  for (const auto& version : std::filesystem::directory_iterator("/usr/lib/postgresql", error)) {
    if (std::filesystem::exists(version.path() / "bin/initdb")) found.push_back(version.path() / "bin");
  }
  if (found.empty()) return "";
  return std::max_element(found.begin(), found.end(),
                          [](const auto& a, const auto& b) {
                            return std::stoi(a.parent_path().filename()) <
                                   std::stoi(b.parent_path().filename());
                          })
      ->string();
}

std::string PercentEncoded(const std::string& path) {
  std::string encoded;
  for (const char c : path) encoded += c == '/' ? std::string("%2F") : std::string(1, c);
  return encoded;
}

}  // namespace

std::string PostgresServer::Missing() {
  if (ServerBin().empty())
    return "PostgreSQL's server is not installed (Debian package postgresql; scripts/install-deps installs "
           "it)";
  if (::geteuid() == 0 && !::getpwnam(Owner))
    return "the user postgres, which runs the server for root, is missing: reinstall the package postgresql";
  return "";
}

PostgresServer::PostgresServer(bool durable) : bin_(ServerBin()), durable_(durable) {
  if (!Missing().empty()) throw std::runtime_error(Missing());
  const std::filesystem::path passwordFile = dir_.Write("password", Password);
  if (::geteuid() == 0) {
    const passwd* owner = ::getpwnam(Owner);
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
  Start();
}

PostgresServer::~PostgresServer() {
  if (!running_) return;
  try {
    Run("pg_ctl", {"--pgdata", (dir_.Path() / "data").string(), "--mode", "immediate", "--wait", "stop"});
  } catch (const std::exception&) {
    // The folder goes with the object all the same.
  }
}

std::string PostgresServer::Url() const {
  return std::string("postgresql://") + User + "@" + PercentEncoded(dir_.Path().string()) + "/postgres";
}

void PostgresServer::Start() {
  // No TCP at all: the socket in the folder is the only way in.
  const std::string settings =
      "-k " + dir_.Path().string() + " -c listen_addresses='' -c fsync=" + (durable_ ? "on" : "off");
  Run("pg_ctl", {"--pgdata", (dir_.Path() / "data").string(), "--log", (dir_.Path() / "server.log").string(),
                 "--options", settings, "--wait", "start"});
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
  Subprocess process(argv, {.directory = dir_.Path()});
  if (process.Wait(60s) == 0) return;
  std::ifstream log(dir_.Path() / "server.log");
  const std::string serverLog{std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()};
  throw std::runtime_error(program + " failed: " + process.Out() + process.Err() + serverLog);
}

}  // namespace qvr::test
