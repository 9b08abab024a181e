#pragma once

#include <QSqlDatabase>
#include <QString>
#include <optional>

#include "record/BoardRow.h"

namespace qvr::record {

// A program's series of serial numbers: keyed by the program file's SHA-256,
// so that every build of a program has its own.
struct Series {
  QString programSha256;
  qint64 first = 1;    // the first number of a new series, and the lowest any board gets
  qint64 largest = 0;  // the largest number the format holds
};

enum class Start { Started, RanOut, Failed };

// Takes the series' next number and inserts `row` with it as result
// "started", in one transaction: a number is tied to its board's row at once
// and never given again, whatever other stations do at the same time. Sets
// row.serial. RanOut, with `error` saying why, when the next number is past
// `series.largest`; nothing is taken then.
Start StartNumberedBoard(QSqlDatabase& database, const Series& series, BoardRow& row, QString& error);

// Writes a board that ended: its row, new, or the one it started with.
// Writing the same receipt twice leaves the same one row.
bool FinishBoard(QSqlDatabase& database, const BoardRow& row, QString& error);

// The number the series gives next; nothing, with `error`, on failure.
std::optional<qint64> NextSerial(QSqlDatabase& database, const Series& series, QString& error);

}  // namespace qvr::record
