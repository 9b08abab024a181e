#pragma once

#include <QSqlDatabase>
#include <QString>
#include <optional>
#include <vector>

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
  // Keeps `row` apart, in rejected/: a receipt the record refuses.
  bool PutAside(const BoardRow& row, QString& error) const;

  bool Empty() const;
  // How many receipts wait, those kept apart not counted.
  int Count() const;

  // Writes every kept receipt into the record, each removed once written.
  // The number written; nothing, with `error`, when the record failed: the
  // receipt it failed on and those after it stay. A file that is no
  // receipt stays, and is named in `unreadable`; a receipt the record
  // refuses (its number held by another programmed board) is moved into
  // the folder rejected/ beside them, and named in `rejected` with the
  // record's reason (where it could not be moved, by the name it has).
  struct Refused {
    QString file;
    QString reason;
  };
  std::optional<int> Replay(QSqlDatabase& database, QString& error, QStringList& unreadable,
                            std::vector<Refused>* rejected = nullptr) const;

  // The folder, under this target's, of the receipts the record refused.
  static constexpr char RejectedFolder[] = "rejected";

 private:
  bool PutInto(const QString& folder, const BoardRow& row, QString& error) const;
  // Moves `file` into rejected/; its new name, or empty when it stays.
  QString Reject(const QString& file) const;

  QString folder_;
  QString targetName_;
};

}  // namespace qvr::record
