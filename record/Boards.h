#pragma once

#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <optional>

#include "record/BoardRow.h"
#include "record/Series.h"

namespace qvr::record {

enum class Start { Started, RanOut, Failed };

// Takes the series' next number and inserts `row` with it as result
// "started", in one transaction: a number is tied to its board's row at once
// and never given again, whatever other stations do at the same time. Sets
// row.serial. RanOut, with `error` saying why, when the next number is past
// `series.largest`; nothing is taken then.
Start StartNumberedBoard(QSqlDatabase& database, const Series& series, BoardRow& row, QString& error);

// A board tried again in its fixture with the number it had (row.serial):
// a new row "started" with it, the series left as it is.
bool StartBoardAgain(QSqlDatabase& database, const BoardRow& row, QString& error);

// How a receipt fared: written, or not, and then perhaps refused by the
// record itself (a number another programmed board holds), which no later
// try changes.
struct Finished {
  bool written = false;
  bool refused = false;

  explicit operator bool() const { return written; }
};

// Writes a board that ended: its row, new, or the one it started with.
// Writing the same receipt twice leaves the same one row.
Finished FinishBoard(QSqlDatabase& database, const BoardRow& row, QString& error);
// The same for a receipt kept in the spool, which may come from a record
// that has since been made anew: its number takes the series past it.
Finished FinishSpooledBoard(QSqlDatabase& database, const BoardRow& row, QString& error);

// Hands each board started since `since` (invalid: every board) to `take`,
// in the order they started; false, with `error`, when the query fails.
bool ReadBoards(QSqlDatabase& database, const QDateTime& since,
                const std::function<void(const BoardRow&)>& take, QString& error);

// The number the series gives next; nothing, with `error`, on failure.
std::optional<qint64> NextSerial(QSqlDatabase& database, const Series& series, QString& error);

}  // namespace qvr::record
