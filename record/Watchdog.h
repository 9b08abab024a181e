#pragma once

#include <QSqlDatabase>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "common/Deadline.h"
#include "record/RecordWait.h"

struct pg_cancel;

namespace qvr::record {

// Keeps the statements of a PostgreSQL connection from waiting for ever,
// while it lives: when the user stops the run, or the server has not
// answered within its own statement time-out and a grace, the statement is
// cancelled as psql's Ctrl-C cancels one (PQcancel); a server too frozen to
// take even that has the connection cut, so that the statement fails at
// once and the connection is made anew. On SQLite it does nothing: there
// the waits for a lock look at the stop themselves.
class Watchdog {
 public:
  explicit Watchdog(const QSqlDatabase& database);
  ~Watchdog();
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

  enum class Cut { None, Stopped, Silent };
  Cut Why() const { return cut_; }
  // Why a statement failed, where the watchdog cut it short: in place of the
  // driver's words; `error` as it was otherwise.
  void Explain(QString& error) const;

 private:
  struct FreeCancel {
    void operator()(pg_cancel* cancel) const;
  };

  void Watch(const std::stop_token& done);
  void Fire(Cut why, std::unique_lock<std::mutex>& lock, const std::stop_token& done);

  const RecordWait wait_;
  const bool stoppedBefore_;
  const Deadline deadline_;
  std::unique_ptr<pg_cancel, FreeCancel> cancel_;
  int socket_ = -1;
  std::atomic<Cut> cut_{Cut::None};
  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::jthread thread_;  // last: it starts once everything it reads is there
};

// Cuts a connection's socket in both directions: a statement waiting on it
// fails at once. SocketCutPosix.cpp, SocketCutWin32.cpp.
void CutSocket(int socket);

}  // namespace qvr::record
