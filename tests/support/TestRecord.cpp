/*
 * Chooses the record a test uses: an SQLite file in its own temp folder, or a PostgresServer
 * started by the constructor. For the server, PGPASSWORD is set in this process, and WithPassword
 * adds it to environments for child programs.
 */
#include "tests/support/TestRecord.h"

#include <cstdlib>

namespace qvr::test {

std::string KindName(RecordKind kind) { return kind == RecordKind::SQLite ? "SQLite" : "PostgreSQL"; }

std::string TestRecord::Missing(RecordKind kind) {
  return kind == RecordKind::SQLite ? "" : PostgresServer::Missing();
}

TestRecord::TestRecord(RecordKind kind) {
  // server_ stays null for SQLite, which Target and WithPassword test.
  if (kind == RecordKind::SQLite) return;
  server_ = std::make_unique<PostgresServer>();
  ::setenv("PGPASSWORD", PostgresServer::Password, 1);
}

std::string TestRecord::Target() const {
  // For SQLite this is the file "line.sqlite" in the test's folder.
  return server_ ? server_->Url() : (dir_.Path() / "line.sqlite").string();
}

Environment TestRecord::WithPassword() const {
  Environment environment = OwnEnvironment();
  if (server_) environment["PGPASSWORD"] = PostgresServer::Password;
  return environment;
}

}  // namespace qvr::test
