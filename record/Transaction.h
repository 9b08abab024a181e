#pragma once

#include <QSqlDatabase>
#include <QString>
#include <mutex>
#include <optional>

#include "record/Watchdog.h"

namespace qvr::record {

// A transaction that writes, rolled back unless committed. On SQLite it takes
// the write lock when it begins (BEGIN IMMEDIATE), so that two writers wait
// for each other at the start instead of one failing halfway. The ports of
// one process take turns on a lock of their own first: SQLite's busy handler
// sleeps up to 100 ms between its tries, which a port waiting behind fifteen
// others would feel. Either wait ends at the connection's bound (RecordWait),
// or at once when the user stops the run, and says which. On PostgreSQL a
// watchdog sees that no statement of it waits past its bound or the stop.
class Transaction {
 public:
  // `watched`: false for a transaction that may rightly take long (a schema
  // brought up to date), which only the server's own time-outs bound.
  explicit Transaction(QSqlDatabase database, bool watched = true)
      : database_(std::move(database)), watched_(watched) {}
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  bool Begin(QString& error);
  bool Commit(QString& error);
  // After a failed statement: why, where the wait was cut short.
  void Explain(QString& error) const;

 private:
  bool TakeTurn(QString& error);

  QSqlDatabase database_;
  const bool watched_;
  std::unique_lock<std::timed_mutex> turn_;
  std::optional<Watchdog> watchdog_;
  bool open_ = false;
};

bool IsPostgreSQL(const QSqlDatabase& database);

}  // namespace qvr::record
