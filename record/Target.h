#pragma once

#include <QString>
#include <optional>

namespace qvr::record {

// Where the record lives: an SQLite file, or a PostgreSQL database named by a
// postgresql:// URL. The password is never part of it: libpq takes it from
// PGPASSWORD or ~/.pgpass.
struct Target {
  enum class Kind { SQLite, PostgreSQL };

  Kind kind = Kind::SQLite;
  QString file;      // SQLite: the database file, absolute
  QString host;      // PostgreSQL: a host name, an address, or a socket folder
  int port = -1;     // PostgreSQL; -1: libpq's default
  QString user;      // PostgreSQL; empty: libpq's default
  QString database;  // PostgreSQL; empty: libpq's default
  QString options;   // PostgreSQL: the URL's other parameters, as libpq's "key='value'" pairs

  // The target as the user may read it, in messages and reports.
  QString Name() const;
};

// Reads TARGET as --record and --report take it: a URL starting with
// postgresql:// (or postgres://), read by libpq's own rules, or else the name
// of an SQLite file. Nothing, with `error` naming the fault, for a URL libpq
// cannot read or one that carries a password.
std::optional<Target> ParseTarget(const QString& text, QString& error);

}  // namespace qvr::record
