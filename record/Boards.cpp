/*
 * Hands out serial numbers and writes boards to the record. StartNumberedBoard takes the series'
 * next number from serial_series and inserts the "started" row in the same transaction.
 * FinishBoard and FinishSpooledBoard upsert the ended row by id, and the spooled write also moves
 * the series past its number. ReadBoards and NextSerial only read. Every write runs inside a
 * Transaction whose Explain completes `error` on failure. Execute prepares each statement, binds
 * the values in order and turns a failure into StatementError text.
 */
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

// A number whose board is written from the spool takes the series past it:
// a record made anew under a station that kept receipts meanwhile gives none
// of their numbers again.
constexpr char PassNumber[] =
    "INSERT INTO serial_series (program_sha256, next_serial) VALUES (?, CAST(? AS BIGINT) + 1)"
    " ON CONFLICT (program_sha256) DO UPDATE SET next_serial = excluded.next_serial"
    " WHERE serial_series.next_serial < excluded.next_serial";

// With `replace`, a conflict on id updates every other column, so writing the same receipt twice
// leaves one row. Without it, a second insert of an existing id fails on that conflict.
QString InsertBoard(bool replace) {
  QStringList columns, marks, updates;
  for (const char* column : BoardColumns) {
    columns << column;
    marks << "?";
    // id is the conflict key, so it is never among the columns updated.
    if (QString(column) != "id") updates << QString(column) + " = excluded." + column;
  }
  QString statement = "INSERT INTO boards (" + columns.join(", ") + ") VALUES (" + marks.join(", ") + ")";
  if (replace) statement += " ON CONFLICT (id) DO UPDATE SET " + updates.join(", ");
  return statement;
}

// Values bind by position, in the order of `values`. A failed prepare and a failed exec both set
// `error`, with a lock worded as such.
bool Execute(QSqlDatabase& database, QSqlQuery& query, const QString& statement, const QVariantList& values,
             QString& error) {
  if (query.prepare(statement)) {
    for (const QVariant& value : values) query.addBindValue(value);
    if (query.exec()) return true;
  }
  error = StatementError(database, query.lastError());
  return false;
}

std::optional<qint64> TakeSerial(QSqlDatabase& database, const Series& series, QString& error) {
  QSqlQuery query(database);
  // Bound in the order program, first, largest. Example with first 100 and largest 999: with no
  // row yet, 101 is stored and 100 is returned. With next_serial 150, max(150, 100) = 150 fits, so
  // 151 is stored and 150 is returned. With next_serial 1000, the WHERE fails, no row comes back,
  // and `error` stays untouched.
  if (!Execute(database, query, TakeNumber, {series.programSha256, series.first, series.largest}, error))
    return std::nullopt;
  if (query.next()) return query.value(0).toLongLong();
  return std::nullopt;
}

Start TakeAndInsert(QSqlDatabase& database, Transaction& transaction, const Series& series, BoardRow& row,
                    QString& error) {
  if (!transaction.Begin(error)) return Start::Failed;
  // Cleared so that an empty `error` after TakeSerial means the series ran out rather than that
  // the statement failed.
  error.clear();
  const std::optional<qint64> serial = TakeSerial(database, series, error);
  if (!serial) {
    if (!error.isEmpty()) return Start::Failed;
    // The number for the message, read within the same transaction.
    const auto next = NextSerial(database, series, error);
    if (!next) return Start::Failed;
    error = "the series has reached " + QString::number(*next) +
            ", past the largest number the format holds, " + QString::number(series.largest);
    // Returned without Commit: nothing is inserted and no number is taken.
    return Start::RanOut;
  }
  // Set before BoardValues so the inserted row carries its number. `row` keeps it even if a later
  // step fails.
  row.serial = serial;
  QSqlQuery insert(database);
  if (!Execute(database, insert, InsertBoard(false), BoardValues(row), error)) return Start::Failed;
  return transaction.Commit(error) ? Start::Started : Start::Failed;
}

// The statement goes after the transaction is rolled back: PostgreSQL frees
// no statement in a transaction that failed.
Finished Write(QSqlDatabase& database, const BoardRow& row, bool passNumber, QString& error) {
  // Declared before `transaction`, so it is destroyed after the rollback.
  QSqlQuery query(database);
  Transaction transaction(database);
  // Each step runs only if the one before it succeeded. The series is moved only for a spooled row
  // that has a serial. Example: with next_serial 120, serial 150 stores 151, while serial 90
  // leaves 120 alone.
  const bool written = transaction.Begin(error) &&
                       Execute(database, query, InsertBoard(true), BoardValues(row), error) &&
                       (!passNumber || !row.serial ||
                        Execute(database, query, PassNumber, {row.programSha256, *row.serial}, error)) &&
                       transaction.Commit(error);
  if (written) return {.written = true};
  // Read from the statement that last ran, before Explain adds to `error`. Only a constraint or
  // data error counts as refused.
  const bool refused = IsRefused(database, query.lastError());
  transaction.Explain(error);
  return {.refused = refused};
}

}  // namespace

Start StartNumberedBoard(QSqlDatabase& database, const Series& series, BoardRow& row, QString& error) {
  // Checked before any transaction. For example, first 1000 with largest 999 gives RanOut and
  // touches nothing.
  if (series.first > series.largest) {
    error = "the first number, " + QString::number(series.first) +
            ", is past the largest the format holds, " + QString::number(series.largest);
    return Start::RanOut;
  }
  Transaction transaction(database);
  const Start start = TakeAndInsert(database, transaction, series, row, error);
  // Explain is called only on Failed; RanOut keeps its own message.
  if (start == Start::Failed) transaction.Explain(error);
  return start;
}

bool StartBoardAgain(QSqlDatabase& database, const BoardRow& row, QString& error) {
  QSqlQuery insert(database);
  Transaction transaction(database);
  // Inserted without replace, and no series statement runs, so the serial is reused as it stands.
  if (transaction.Begin(error) && Execute(database, insert, InsertBoard(false), BoardValues(row), error) &&
      transaction.Commit(error))
    return true;
  transaction.Explain(error);
  return false;
}

Finished FinishBoard(QSqlDatabase& database, const BoardRow& row, QString& error) {
  return Write(database, row, false, error);
}

Finished FinishSpooledBoard(QSqlDatabase& database, const BoardRow& row, QString& error) {
  return Write(database, row, true, error);
}

bool ReadBoards(QSqlDatabase& database, const QDateTime& since,
                const std::function<void(const BoardRow&)>& take, QString& error) {
  QStringList columns;
  for (const char* column : BoardColumns) columns << column;
  QSqlQuery query(database);
  query.setForwardOnly(true);
  // An invalid `since` becomes the epoch, so one query serves "every board".
  const QDateTime from = since.isValid() ? since : QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
  // id breaks ties between equal start times, so the order stays the same from one read to the
  // next.
  if (!Execute(database, query,
               "SELECT " + columns.join(", ") + " FROM boards WHERE started_at >= ? ORDER BY started_at, id",
               {from}, error))
    return false;
  while (query.next()) take(BoardFromQuery(query));
  return true;
}

std::optional<qint64> NextSerial(QSqlDatabase& database, const Series& series, QString& error) {
  QSqlQuery query(database);
  if (!Execute(database, query, "SELECT next_serial FROM serial_series WHERE program_sha256 = ?",
               {series.programSha256}, error))
    return std::nullopt;
  // A series with no row yet gives `first`. Otherwise it gives max(next, first): next 150 with
  // first 200 gives 200, the number TakeNumber would hand out.
  return query.next() ? std::max(query.value(0).toLongLong(), series.first) : series.first;
}

}  // namespace qvr::record
