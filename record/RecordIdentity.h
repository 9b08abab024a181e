#pragma once

#include <QSqlDatabase>
#include <QString>
#include <optional>

#include "record/Target.h"

namespace qvr::record {

// What a record is, whatever its name says: an SQLite file by its device
// and inode; a PostgreSQL database by its server's system identifier (made
// once, by initdb) and the database's own number. A file deleted, moved or
// replaced, a database dropped and made anew, a server put in another's
// place: each is another record, or none. Nothing, with `error` saying why,
// when it cannot be told: an SQLite file that is no longer there.
std::optional<QString> IdentityOfRecord(const Target& target, const QSqlDatabase& database, QString& error);

}  // namespace qvr::record
