#pragma once

#include <QSqlDatabase>

#include "common/Interrupted.h"

namespace qvr::record {

// How long a station waits for another program that holds the record (a
// write lock on SQLite, a locked row on PostgreSQL) before it counts the
// record as out of reach; a number and a receipt waited for in turn stay
// within twice this. docs/record.md says it.
inline constexpr int LockWaitMs = 4000;
// A PostgreSQL statement is given this long by the server itself, and the
// client gives up on a server that has not answered this much later: it
// cancels the statement, and cuts the connection if even that goes unanswered.
inline constexpr int StatementWaitMs = 5000;
inline constexpr int SilenceGraceMs = 1000;
// Once the user has asked to stop, the record gets this long for each of
// the last receipts before they go to the spool.
inline constexpr int StoppingWaitMs = 500;

// How long a connection's statements may wait, and what ends a wait sooner:
// the flag Ctrl-C, a stop signal or the station's Stop sets. Kept with the
// connection's driver, so that every statement on it finds it.
struct RecordWait {
  int boundMs = LockWaitMs;
  InterruptFlag stop = nullptr;

  bool Stopped() const { return stop && stop->load(); }
  // The bound of a wait that begins now: short once the user has asked to stop.
  int BoundNowMs() const { return Stopped() ? StoppingWaitMs : boundMs; }
};

void SetWait(const QSqlDatabase& database, const RecordWait& wait);
RecordWait WaitOf(const QSqlDatabase& database);

}  // namespace qvr::record
