#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>
#include <optional>

namespace qvr::record {

// One row of the table `boards`: one board on one port, from the moment it
// got its number (result "started") to its end. docs/record.md says what
// each column holds.
struct BoardRow {
  QString id;  // a UUID, made by the station: a receipt written twice is still one row
  std::optional<qint64> serial;
  QString serialPlace;  // "7FF0,le32"; empty without a serial number
  QString station;
  QString port;
  QString adapter;  // "0403:6001 A10K4XYZ"; empty when not known
  QString programFile;
  QString programSha256;
  QString kernelSha256;
  QDateTime startedAt;
  QDateTime finishedAt;  // invalid while the board is in progress
  QString result;
  std::optional<int> exitStatus;
  QString phase;
  QString message;
  QString detail;
  int recordsSent = 0;
  int recordsAcknowledged = 0;
  QString toolVersion;
  QString operatorName;  // who ran the line; empty when not known
  QString lot;           // the order the board belongs to; empty when not known
  QString slot;          // the fixture's name in a station's job; empty elsewhere
  QString boardId;       // a label scanned from the board; empty when none

  bool operator==(const BoardRow&) const = default;
};

// The columns of `boards`, in the order of BoardValues.
extern const char* const BoardColumns[23];

// The row's values for binding, in the order of BoardColumns; an empty
// optional text and an unknown time are NULL.
QVariantList BoardValues(const BoardRow& row);

// The row `query` stands on, whose columns are BoardColumns in their order.
BoardRow BoardFromQuery(const QSqlQuery& query);

// The row as a spooled receipt, and back; nothing when `object` is not one.
// A receipt spooled before a column was added reads with that column empty.
QJsonObject BoardJson(const BoardRow& row);
std::optional<BoardRow> BoardFromJson(const QJsonObject& object);

}  // namespace qvr::record
