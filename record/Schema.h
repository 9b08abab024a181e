#pragma once

#include <QSqlDatabase>
#include <QString>

namespace qvr::record {

// The schema version this qvr-program writes; docs/record.md describes it.
inline constexpr int SchemaVersion = 3;

// Creates the tables that are missing, or brings an older schema up to
// SchemaVersion, in one transaction that no other station can enter at the
// same time. False with `error` when that fails, or when the record's schema
// is newer than this program knows.
bool EnsureSchema(QSqlDatabase& database, QString& error);

// Whether the database holds a record this program can read, without
// writing a thing: the record's tables, and a schema version it reads.
// False with `error` saying what it is instead.
bool CheckSchema(const QSqlDatabase& database, QString& error);

}  // namespace qvr::record
