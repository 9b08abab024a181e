#pragma once

#include <QSqlDatabase>
#include <QString>

#include "record/Target.h"

class QSqlError;

namespace qvr::record {

// One thread's connection to the record. Qt's connections belong to the
// thread that made them, so each port's thread has its own, under a name no
// other has. It connects when first asked, makes sure the schema is there,
// and after a failure connects afresh: a server that went away leaves a
// connection that only fails.
class Connection {
 public:
  explicit Connection(const Target& target);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Connects unless connected; false with `error` naming the record, the
  // system's reason and what to do.
  bool Open(QString& error);
  // After a failed statement: the next Open connects again.
  void Reset();

  QSqlDatabase Database() const;
  const Target& GetTarget() const { return target_; }

 private:
  bool Connect(QSqlDatabase& database, QString& error);

  const Target target_;
  const QString name_;
  bool ready_ = false;
};

// The database's reason in one line: Qt's driver text and the server's own.
QString ErrorText(const QSqlError& error);

}  // namespace qvr::record
