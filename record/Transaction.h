#pragma once

#include <QSqlDatabase>
#include <QString>
#include <mutex>

namespace qvr::record {

// A transaction that writes, rolled back unless committed. On SQLite it takes
// the write lock when it begins (BEGIN IMMEDIATE), so that two writers wait
// for each other at the start instead of one failing halfway. The ports of
// one process take turns on a lock of their own first: SQLite's busy handler
// sleeps up to 100 ms between its tries, which a port waiting behind fifteen
// others would feel.
class Transaction {
 public:
  explicit Transaction(QSqlDatabase database) : database_(std::move(database)) {}
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  bool Begin(QString& error);
  bool Commit(QString& error);

 private:
  QSqlDatabase database_;
  std::unique_lock<std::mutex> turn_;
  bool open_ = false;
};

bool IsPostgreSQL(const QSqlDatabase& database);

}  // namespace qvr::record
