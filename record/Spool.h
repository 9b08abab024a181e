#pragma once

#include <QSqlDatabase>
#include <QString>
#include <optional>

#include "record/BoardRow.h"
#include "record/Target.h"

namespace qvr::record {

// Receipts that could not reach the record, each kept as a file of one JSON
// line, until a run that reaches the record writes them there. Each target
// has a folder of its own under the spool folder, so that a receipt is only
// ever written into the record it was meant for.
class Spool {
 public:
  Spool(const QString& folder, const Target& target);

  // The folder of this target's receipts, as the system writes paths
  // ("C:\Users\...\spool\..." on Windows), for messages.
  QString Folder() const;

  // Keeps `row`, whole or not at all; false with `error` naming the file.
  bool Put(const BoardRow& row, QString& error) const;

  bool Empty() const;

  // Writes every kept receipt into the record, each removed once written.
  // The number written; nothing, with `error`, when the record failed. A
  // file that is no receipt stays, and is named in `unreadable`.
  std::optional<int> Replay(QSqlDatabase& database, QString& error, QStringList& unreadable) const;

 private:
  QString folder_;
  QString targetName_;
};

}  // namespace qvr::record
