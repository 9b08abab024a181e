#pragma once

#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace qvr::test {

// A throwaway PostgreSQL cluster of Debian's server package: made with initdb
// in a temporary folder, stopped and removed with the object. By default it
// is reached only on a Unix socket in that folder (no TCP port, so tests
// running at once never meet); `Listen::Loopback` also opens a free TCP port
// on 127.0.0.1, for clients that have no Unix socket (the Windows programs
// under wine). It asks for a password (scram-sha-256), so a client must bring
// one the way libpq reads it: PGPASSWORD or its password file.
//
// PostgreSQL refuses to run as root, and CI runs as root: then initdb and the
// server run as the user "postgres", which the server package makes
// (setpriv drops to it), and the temporary folder is handed to that user.
// Root reaches the socket and the folder all the same.
class PostgresServer {
 public:
  // Why no cluster can be made here ("PostgreSQL's server is not installed
  // ..."), or empty when one can: a test skips with this line.
  static std::string Missing();

  enum class Listen { Socket, Loopback };

  // Makes and starts the cluster; throws std::runtime_error with initdb's or
  // the server's own words when that fails. `durable`: fsync on, as a real
  // server runs (the benchmark); off makes tests faster.
  explicit PostgresServer(bool durable = false, Listen listen = Listen::Socket);
  ~PostgresServer();
  PostgresServer(const PostgresServer&) = delete;
  PostgresServer& operator=(const PostgresServer&) = delete;

  // postgresql://USER@SOCKET-FOLDER/postgres, the socket folder
  // percent-encoded; postgresql://USER@127.0.0.1:PORT/postgres on Loopback.
  std::string Url() const;
  static constexpr char User[] = "qvr";
  static constexpr char Password[] = "line-secret";

  // Stops the server as an administrator would (fast: clients are cut off),
  // and starts it again.
  void Stop();
  void Start();

 private:
  // Runs a server program as the cluster's owner; throws with its output when it fails.
  void Run(const std::string& program, std::vector<std::string> arguments) const;

  TempDir dir_;
  std::string bin_;
  std::vector<std::string> asOwner_;  // the setpriv prefix, when running as root
  bool durable_;
  int port_ = 0;  // on 127.0.0.1; 0: none
  bool running_ = false;
};

}  // namespace qvr::test
