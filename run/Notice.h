#pragma once

#include <string>

#include "images/Message.h"

namespace qvr::run {

// What a run has to tell, told apart where a front shows kinds differently.
enum class NoticeKind {
  // At the start of a run, for no port in particular.
  RecordUnreachable,  // the record cannot be reached: the receipts go to the spool
  SpoolReplayed,      // receipts kept in the spool went into the record
  SpoolKept,          // the spool could not be written into the record: its receipts stay
  SpoolUnreadable,    // a file in the spool is no receipt
  // A port's boards and the record.
  WaitingForRecord,  // the next board waits for its serial number
  RecordBack,        // the record answers again
  SerialNumber,      // the number a board got
  ReceiptSpooled,    // a board's receipt waits in the spool
  ReceiptLost,       // a board's receipt could be kept nowhere
  ReceiptRejected,   // the record refuses a receipt: it is kept apart, in the spool's rejected/
  RecordReplaced,    // the record is not the one the run began with: no board is started
  // A fixture between its boards.
  PortGone,            // the port went away; it is tried again until it is back
  PortBack,            // the port is back
  AwaitingRemoval,     // the board just programmed is still in the fixture
  FailedBoardPause,    // the next board is probed a while after a failed one
  NextBoard,           // the next board is probed for
  Stopped,             // the run was asked to stop
  StoppedForReceipts,  // no board is programmed once a receipt could not be written
  // What the line asks of a fixture.
  AwaitingLabel,  // the next board's label is to be scanned before it starts
  LotComplete,    // the lot has its good boards: no more are started
  FixtureAlarm,   // failures in a row: the fixture stops until it is looked at
};

// What happened, for which port: empty for the run as a whole.
struct Notice {
  NoticeKind kind;
  std::string port;
  Message message;
  // The system's own words, for a front that shows them apart from the
  // message (why a port went away); empty when there are none.
  std::string reason;
};

// Where a run's notices go. Each front says them in its own way; a port's
// notices come on the port's own thread.
class NoticeSink {
 public:
  virtual ~NoticeSink() = default;
  virtual void Tell(const Notice& notice) = 0;
};

}  // namespace qvr::run
