#pragma once

#include <QSqlDatabase>
#include <QString>

#include "common/Interrupted.h"
#include "record/Target.h"

class QSqlError;

namespace qvr::record {

// What a connection may do: a run writes (and makes the schema when it is
// missing); a report only reads, and leaves the record as it found it.
enum class Access { ReadWrite, ReadOnly };

// One thread's connection to the record. Qt's connections belong to the
// thread that made them, so each port's thread has its own, under a name no
// other has. It connects when first asked and, to write, makes sure the
// schema is there; after a failure it connects afresh: a server that went
// away leaves a connection that only fails. Its waits for other programs'
// locks end after LockWaitMs, or sooner once `stop` is set (RecordWait).
class Connection {
 public:
  explicit Connection(const Target& target, Access access = Access::ReadWrite, InterruptFlag stop = nullptr);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Connects unless connected; false with `error` naming the record, the
  // system's reason and what to do. Read-only, an SQLite file is opened
  // as it is, or as a file that cannot change where its folder cannot be
  // written (read-only media): nothing is made in it or beside it.
  bool Open(QString& error);
  // After a failed statement: the next Open connects again.
  void Reset();
  // Connected, and not failed since.
  bool Ready() const;

  QSqlDatabase Database() const;
  const Target& GetTarget() const { return target_; }

 private:
  bool Connect(QSqlDatabase& database, QString& error);
  bool ConnectReadOnly(QSqlDatabase& database, QString& error);
  bool HasDriver(const QSqlDatabase& database, QString& error) const;

  const Target target_;
  const Access access_;
  const QString name_;
  bool ready_ = false;
};

// The database's reason in one line: Qt's driver text and the server's own.
QString ErrorText(const QSqlError& error);

// Another program holds what a statement needs: SQLite's busy or locked,
// PostgreSQL's lock time-out.
bool IsLocked(const QSqlDatabase& database, const QSqlError& error);
// The record refuses what it was given, however often it is tried: a
// constraint (a number another board holds), a value of the wrong kind.
bool IsRefused(const QSqlDatabase& database, const QSqlError& error);
// ErrorText, a lock said as such.
QString StatementError(const QSqlDatabase& database, const QSqlError& error);

}  // namespace qvr::record
