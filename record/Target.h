#pragma once

#include <QString>
#include <optional>

namespace qvr::record {

// Where the record lives: an SQLite file, or a PostgreSQL database named by a
// postgresql:// URL. The password is never part of it: libpq takes it from
// PGPASSWORD or its password file (record/PasswordFile.h).
struct Target {
  enum class Kind { SQLite, PostgreSQL };

  Kind kind = Kind::SQLite;
  QString file;      // SQLite: the database file, absolute
  QString host;      // PostgreSQL: a host name, an address, or a socket folder
  int port = -1;     // PostgreSQL; -1: libpq's default
  QString user;      // PostgreSQL; empty: libpq's default
  QString database;  // PostgreSQL; empty: libpq's default
  QString options;   // PostgreSQL: the URL's other parameters, as libpq's "key='value'" pairs

  // The target as the user may read it, in messages and reports: a file
  // with the system's own separators.
  QString Name() const;
};

// The TLS a PostgreSQL connection asks for: libpq's sslmode (empty: its
// default, prefer), and where it was set, as the user wrote it.
struct SslRequest {
  QString mode;
  QString setting;  // "sslmode=require" (the URL), "PGSSLMODE=require" (the environment)
};

// Why a connection that asks for `request` is refused by a client without
// TLS (require, verify-ca and verify-full cannot be met, and no record goes
// in the clear when TLS was asked for), with what to do instead; nothing
// when it can be made.
std::optional<QString> RefusalWithoutTls(const SslRequest& request, bool clientHasTls);

// Reads TARGET as --record and --report take it: a URL starting with
// postgresql:// (or postgres://), read by libpq's own rules, or else the name
// of an SQLite file. Nothing, with `error` naming the fault, for a URL libpq
// cannot read, one that carries a password, or one that asks for TLS (in
// the URL or PGSSLMODE) when this build's libpq has none.
std::optional<Target> ParseTarget(const QString& text, QString& error);

}  // namespace qvr::record
