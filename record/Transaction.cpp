/*
 * Begins and ends write transactions on the record's connection. On SQLite, Begin first takes a
 * process-wide timed mutex in TakeTurn, which turn_ keeps until the Transaction is destroyed, then
 * retries BEGIN IMMEDIATE while the database reports itself locked. On PostgreSQL, Begin starts
 * the watchdog (when watched) before a plain BEGIN. Begin must come before Commit, and the
 * destructor rolls back only what was begun and not committed.
 */
#include "record/Transaction.h"

#include <QSqlError>
#include <QSqlQuery>
#include <chrono>

#include "common/Deadline.h"
#include "record/Connection.h"

namespace qvr::record {

namespace {

// Shared by every SQLite Transaction in the process, so at most one of them is between TakeTurn
// and its destruction at a time.
std::timed_mutex SQLiteWriters;
constexpr int SliceMs = 100;

// waitedMs is shown in seconds: 2500 gives "2.5 s".
QString LockedText(const QString& reason, int waitedMs) {
  return "it is locked by another program (" + reason + " after " + QString::number(waitedMs / 1000.0) +
         " s); find the program that holds it, or try again";
}

}  // namespace

bool IsPostgreSQL(const QSqlDatabase& database) { return database.driverName() == "QPSQL"; }

Transaction::~Transaction() {
  if (open_) database_.rollback();
}

// The process's own writers first, each slice looking at the stop.
bool Transaction::TakeTurn(QString& error) {
  const RecordWait wait = WaitOf(database_);
  const Deadline deadline = Deadline::In(wait.BoundNowMs());
  turn_ = std::unique_lock(SQLiteWriters, std::defer_lock);
  // Each try waits at most the slice the deadline hands out, so a stop is seen between slices and
  // not only at the bound.
  while (!turn_.try_lock_for(std::chrono::milliseconds(deadline.SliceMs(SliceMs)))) {
    if (wait.Stopped() || deadline.Passed()) {
      error = wait.Stopped() ? "the run was stopped while it waited for the record"
                             : LockedText("another port of this program writes", wait.BoundNowMs());
      return false;
    }
  }
  return true;
}

// SQLite's busy handler waits a slice for the lock at each try; between the
// tries the stop is looked at, and the bound.
bool Transaction::Begin(QString& error) {
  if (IsPostgreSQL(database_)) {
    if (watched_) watchdog_.emplace(database_);
    QSqlQuery begin(database_);
    open_ = begin.exec("BEGIN");
    if (!open_) error = ErrorText(begin.lastError());
    return open_;
  }
  if (!TakeTurn(error)) return false;
  const RecordWait wait = WaitOf(database_);
  const Deadline deadline = Deadline::In(wait.BoundNowMs());
  // A stop already set when the wait began does not end it; only a stop that arrives during the
  // wait does, and the bound still holds.
  const bool stoppedBefore = wait.Stopped();
  for (;;) {
    QSqlQuery begin(database_);
    open_ = begin.exec("BEGIN IMMEDIATE");
    if (open_) return true;
    const QSqlError failure = begin.lastError();
    if (!IsLocked(database_, failure) || deadline.Passed()) {
      error = IsLocked(database_, failure) ? LockedText(ErrorText(failure), wait.BoundNowMs())
                                           : ErrorText(failure);
      return false;
    }
    if (!stoppedBefore && wait.Stopped()) {
      error = "the run was stopped while it waited for the record";
      return false;
    }
  }
}

bool Transaction::Commit(QString& error) {
  // Cleared first, so the destructor does not roll back a second time after the explicit rollback
  // on a failed commit.
  open_ = false;
  if (database_.commit()) return true;
  error = ErrorText(database_.lastError());
  database_.rollback();
  return false;
}

void Transaction::Explain(QString& error) const {
  if (watchdog_) watchdog_->Explain(error);
}

}  // namespace qvr::record
