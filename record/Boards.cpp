#include "record/Boards.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include "record/Connection.h"
#include "record/Transaction.h"

namespace qvr::record {

namespace {

// The series' next number, max(its next, the wanted first), is taken and the
// one after it stored, unless the number is past the largest. A new series
// starts at the first. On PostgreSQL the row is locked until the transaction
// ends; on SQLite the transaction holds the write lock.
constexpr char TakeNumber[] =
    "INSERT INTO serial_series (program_sha256, next_serial) VALUES (?, CAST(? AS BIGINT) + 1)"
    " ON CONFLICT (program_sha256) DO UPDATE SET next_serial ="
    " CASE WHEN serial_series.next_serial > excluded.next_serial - 1"
    " THEN serial_series.next_serial ELSE excluded.next_serial - 1 END + 1"
    " WHERE CASE WHEN serial_series.next_serial > excluded.next_serial - 1"
    " THEN serial_series.next_serial ELSE excluded.next_serial - 1 END <= CAST(? AS BIGINT)"
    " RETURNING next_serial - 1";

QString InsertBoard(bool replace) {
  QStringList columns, marks, updates;
  for (const char* column : BoardColumns) {
    columns << column;
    marks << "?";
    if (QString(column) != "id") updates << QString(column) + " = excluded." + column;
  }
  QString statement = "INSERT INTO boards (" + columns.join(", ") + ") VALUES (" + marks.join(", ") + ")";
  if (replace) statement += " ON CONFLICT (id) DO UPDATE SET " + updates.join(", ");
  return statement;
}

bool Execute(QSqlQuery& query, const QString& statement, const QVariantList& values, QString& error) {
  if (query.prepare(statement)) {
    for (const QVariant& value : values) query.addBindValue(value);
    if (query.exec()) return true;
  }
  error = ErrorText(query.lastError());
  return false;
}

std::optional<qint64> TakeSerial(QSqlDatabase& database, const Series& series, QString& error) {
  QSqlQuery query(database);
  if (!Execute(query, TakeNumber, {series.programSha256, series.first, series.largest}, error))
    return std::nullopt;
  if (query.next()) return query.value(0).toLongLong();
  return std::nullopt;
}

}  // namespace

Start StartNumberedBoard(QSqlDatabase& database, const Series& series, BoardRow& row, QString& error) {
  if (series.first > series.largest) {
    error = "the first number, " + QString::number(series.first) +
            ", is past the largest the format holds, " + QString::number(series.largest);
    return Start::RanOut;
  }
  Transaction transaction(database);
  if (!transaction.Begin(error)) return Start::Failed;
  error.clear();
  const std::optional<qint64> serial = TakeSerial(database, series, error);
  if (!serial) {
    if (!error.isEmpty()) return Start::Failed;
    const auto next = NextSerial(database, series, error);
    if (!next) return Start::Failed;
    error = "the series has reached " + QString::number(*next) +
            ", past the largest number the format holds, " + QString::number(series.largest);
    return Start::RanOut;
  }
  row.serial = serial;
  QSqlQuery insert(database);
  if (!Execute(insert, InsertBoard(false), BoardValues(row), error)) return Start::Failed;
  return transaction.Commit(error) ? Start::Started : Start::Failed;
}

bool FinishBoard(QSqlDatabase& database, const BoardRow& row, QString& error) {
  Transaction transaction(database);
  if (!transaction.Begin(error)) return false;
  {
    QSqlQuery query(database);
    if (!Execute(query, InsertBoard(true), BoardValues(row), error)) return false;
  }
  return transaction.Commit(error);
}

bool ReadBoards(QSqlDatabase& database, const QDateTime& since,
                const std::function<void(const BoardRow&)>& take, QString& error) {
  QStringList columns;
  for (const char* column : BoardColumns) columns << column;
  QSqlQuery query(database);
  query.setForwardOnly(true);
  const QDateTime from = since.isValid() ? since : QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
  if (!Execute(query,
               "SELECT " + columns.join(", ") + " FROM boards WHERE started_at >= ? ORDER BY started_at, id",
               {from}, error))
    return false;
  while (query.next()) take(BoardFromQuery(query));
  return true;
}

std::optional<qint64> NextSerial(QSqlDatabase& database, const Series& series, QString& error) {
  QSqlQuery query(database);
  if (!Execute(query, "SELECT next_serial FROM serial_series WHERE program_sha256 = ?",
               {series.programSha256}, error))
    return std::nullopt;
  return query.next() ? std::max(query.value(0).toLongLong(), series.first) : series.first;
}

}  // namespace qvr::record
