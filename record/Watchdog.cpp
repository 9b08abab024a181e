#include "record/Watchdog.h"

#include <libpq-fe.h>

#include <QSqlDriver>
#include <QVariant>
#include <chrono>

#include "record/Transaction.h"

namespace qvr::record {

namespace {

// How often the stop is looked at, and how long a cancelled statement has
// to end before its connection is cut.
constexpr auto LookMs = std::chrono::milliseconds(50);
constexpr auto CancelGraceMs = std::chrono::milliseconds(500);

PGconn* ConnectionOf(const QSqlDatabase& database) {
  if (!IsPostgreSQL(database) || !database.driver()) return nullptr;
  const QVariant handle = database.driver()->handle();
  // Qt names the handle's type by libpq's struct, pg_conn*, or by its typedef.
  if (!handle.isValid() ||
      (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0))
    return nullptr;
  return *static_cast<PGconn* const*>(handle.constData());
}

Deadline DeadlineOf(const RecordWait& wait) {
  return Deadline::In(wait.Stopped() ? StoppingWaitMs : StatementWaitMs + SilenceGraceMs);
}

}  // namespace

void Watchdog::FreeCancel::operator()(pg_cancel* cancel) const { PQfreeCancel(cancel); }

Watchdog::Watchdog(const QSqlDatabase& database)
    : wait_(WaitOf(database)), stoppedBefore_(wait_.Stopped()), deadline_(DeadlineOf(wait_)) {
  PGconn* connection = ConnectionOf(database);
  if (!connection) return;
  cancel_.reset(PQgetCancel(connection));
  socket_ = PQsocket(connection);
  thread_ = std::jthread([this](const std::stop_token& done) { Watch(done); });
}

Watchdog::~Watchdog() {
  if (!thread_.joinable()) return;
  thread_.request_stop();
  wake_.notify_all();
}

void Watchdog::Watch(const std::stop_token& done) {
  std::unique_lock lock(mutex_);
  while (!wake_.wait_for(lock, done, LookMs, [] { return false; }) && !done.stop_requested()) {
    if (!stoppedBefore_ && wait_.Stopped()) return Fire(Cut::Stopped, lock, done);
    if (deadline_.Passed()) return Fire(Cut::Silent, lock, done);
  }
}

// PQcancel waits for the server's answer, which a frozen server never
// gives: it runs on a thread of its own, which owns the cancel request and
// ends with the answer or with the program.
void Watchdog::Fire(Cut why, std::unique_lock<std::mutex>& lock, const std::stop_token& done) {
  cut_ = why;
  std::thread([cancel = std::move(cancel_)] {
    char error[256];
    PQcancel(cancel.get(), error, sizeof error);
  }).detach();
  if (!wake_.wait_for(lock, done, CancelGraceMs, [] { return false; }) && !done.stop_requested())
    CutSocket(socket_);
}

void Watchdog::Explain(QString& error) const {
  switch (cut_.load()) {
    case Cut::None:
      return;
    case Cut::Stopped:
      error = "the run was stopped while it waited for the record";
      return;
    case Cut::Silent:
      error = "the server did not answer within " +
              QString::number((StatementWaitMs + SilenceGraceMs) / 1000) + " s";
      return;
  }
}

}  // namespace qvr::record
