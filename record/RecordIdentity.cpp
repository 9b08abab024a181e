/*
 * Gives a record a text identity that follows the file or database itself rather than its name.
 * For an SQLite file this is its device and file number; for PostgreSQL it is the server's system
 * identifier and the database's oid. Two records compare equal only if these texts match.
 */
#include "record/RecordIdentity.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

#include "common/FileIdentity.h"
#include "record/Connection.h"

namespace qvr::record {

std::optional<QString> IdentityOfRecord(const Target& target, const QSqlDatabase& database, QString& error) {
  if (target.kind == Target::Kind::SQLite) {
    // encodeName turns the path into the file system's 8-bit form before IdentityOf looks it up.
    const auto file = IdentityOf(QFile::encodeName(target.file).toStdString());
    if (file) return QString("file %1 %2").arg(file->device).arg(file->file);
    error = "the file " + target.Name() + " is not there";
    return std::nullopt;
  }
  QSqlQuery query(database);
  // A single statement reads both numbers. A failed statement, or one with no row, leaves
  // StatementError's text in `error`.
  if (query.exec("SELECT (SELECT system_identifier FROM pg_control_system()),"
                 " (SELECT oid FROM pg_database WHERE datname = current_database())") &&
      query.next())
    return QString("server %1 database %2").arg(query.value(0).toString(), query.value(1).toString());
  error = StatementError(database, query.lastError());
  return std::nullopt;
}

}  // namespace qvr::record
