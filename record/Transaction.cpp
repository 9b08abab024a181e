#include "record/Transaction.h"

#include <QSqlError>
#include <QSqlQuery>

#include "record/Connection.h"

namespace qvr::record {

namespace {
std::mutex SQLiteWriters;
}  // namespace

bool IsPostgreSQL(const QSqlDatabase& database) { return database.driverName() == "QPSQL"; }

Transaction::~Transaction() {
  if (open_) database_.rollback();
}

bool Transaction::Begin(QString& error) {
  if (!IsPostgreSQL(database_)) turn_ = std::unique_lock(SQLiteWriters);
  QSqlQuery begin(database_);
  open_ = begin.exec(IsPostgreSQL(database_) ? "BEGIN" : "BEGIN IMMEDIATE");
  if (!open_) error = ErrorText(begin.lastError());
  return open_;
}

bool Transaction::Commit(QString& error) {
  open_ = false;
  if (database_.commit()) return true;
  error = ErrorText(database_.lastError());
  database_.rollback();
  return false;
}

}  // namespace qvr::record
