#pragma once

#include <memory>
#include <string>

#include "tests/support/PostgresServer.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TempDir.h"

namespace qvr::test {

enum class RecordKind { SQLite, PostgreSQL };

// "SQLite", "PostgreSQL": for test names.
std::string KindName(RecordKind kind);

// The record a test programs into: an SQLite file in a folder of the test's,
// or a throwaway PostgreSQL cluster. The cluster's password goes the way
// libpq reads it: PGPASSWORD in this process and in the programs it starts.
class TestRecord {
 public:
  // Why this kind cannot be had here; empty when it can: a test skips with it.
  static std::string Missing(RecordKind kind);

  explicit TestRecord(RecordKind kind);

  // The TARGET of --record and --report.
  std::string Target() const;
  // The test's own environment with the password.
  Environment WithPassword() const;
  // The cluster, for stopping and starting it; null for SQLite.
  PostgresServer* Server() const { return server_.get(); }

 private:
  TempDir dir_;
  std::unique_ptr<PostgresServer> server_;
};

}  // namespace qvr::test
