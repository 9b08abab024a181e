/*
 * Keeps one port's boards in a SQL record. Each board's row is started when its serial number is
 * taken and finished with its outcome. TakeNumber tries until a number is taken, the numbers run
 * out, the record turns out replaced, or the run stops. Keep and EndStation finish the started row
 * and decide which number the fixture holds. Write puts the row in the record or, failing that, in
 * the spool, which is replayed once the record answers again.
 */
#include "run/SqlBoardRecord.h"

#include <QUuid>

#include "common/Version.h"
#include "record/RecordIdentity.h"
#include "record/Watchdog.h"
#include "run/AdapterText.h"
#include "run/ExitCodes.h"
#include "run/FailureDetail.h"
#include "run/FixtureWaits.h"

namespace qvr::run {

namespace {

// A station that cannot reach the record tries again this often.
constexpr int RetrySeconds = 5;

// The result column: "ok", or the name of how the board ended.
QString ResultName(const std::optional<ProgramResult>& result) {
  // An empty result means a board that was never started. It is named no-serial-number even when a
  // replaced record stopped it.
  if (!result) return "no-serial-number";
  switch (*result) {
    case ProgramResult::Programmed:
      return "ok";
    case ProgramResult::NoFileLoaded:
      return "no-file-loaded";
    case ProgramResult::KernelNotLoaded:
      return "kernel-not-loaded";
    case ProgramResult::CannotOpenPort:
      return "cannot-open-port";
    case ProgramResult::NoResponse:
      return "no-response";
    case ProgramResult::IllegalResponse:
      return "illegal-response";
    case ProgramResult::EraseError:
      return "erase-error";
    case ProgramResult::ProgrammingError:
      return "programming-error";
    case ProgramResult::OutOfStep:
      return "out-of-step";
    case ProgramResult::NoAcknowledge:
      return "no-acknowledge";
    case ProgramResult::PortFailure:
      return "port-failure";
    // Interrupted breaks out of the switch, so the return after it also names the interrupted
    // board.
    case ProgramResult::Interrupted:
      break;
  }
  return "interrupted";
}

QString Text(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

SqlBoardRecord::SqlBoardRecord(const SessionSetup& setup, SessionState& state, std::string port,
                               const std::optional<PortDescription>& adapter, NoticeSink& notices,
                               const std::optional<HeldNumber>& held)
    : setup_(setup),
      state_(state),
      port_(std::move(port)),
      adapter_(QString::fromStdString(AdapterText(adapter))),
      notices_(notices),
      connection_(setup.target, record::Access::ReadWrite, &setup.stop),
      spool_(setup.spoolFolder, setup.target) {
  // The numbered images exist only when a serial place is set. Take, which numbers them, runs only
  // on that path.
  if (setup.serial) images_.emplace(setup.images, *setup.serial);
  // A number of another program's series, or one the format no longer holds, is no number for this board.
  if (held && held->programSha256 == setup.series.programSha256.toStdString() &&
      held->serial <= setup.series.largest)
    held_ = held->serial;
}

record::BoardRow SqlBoardRecord::NewRow() const {
  // Each row gets a new UUID and the result "started". Its serial is not set here; StartRow sets
  // it.
  return {.id = QUuid::createUuid().toString(QUuid::WithoutBraces),
          .serialPlace = setup_.serial ? Text(SerialPlaceText(*setup_.serial)) : "",
          .station = setup_.station,
          .port = Text(port_),
          .adapter = adapter_,
          .programFile = QString::fromLocal8Bit(setup_.file.name.c_str()),
          .programSha256 = Text(setup_.file.sha256),
          .kernelSha256 = Text(setup_.file.kernelSha256),
          .startedAt = QDateTime::currentDateTimeUtc(),
          .result = "started",
          .toolVersion = VersionText};
}

// An SQLite file is looked at before it is opened: opening one that is gone
// would make a new record in its place.
SqlBoardRecord::Origin SqlBoardRecord::CheckOrigin(QString& error) {
  const bool file = setup_.target.kind == record::Target::Kind::SQLite;
  // For a known SQLite record the file is not opened here, so a deleted file is not made again.
  // Reading its identity then fails, and it counts as deleted or moved.
  if (!(file && state_.KnowsRecord()) && !connection_.Open(error)) return Origin::Unknown;
  std::optional<QString> identity;
  {
    QSqlDatabase database = connection_.Database();
    const record::Watchdog watchdog(database);
    identity = record::IdentityOfRecord(setup_.target, database, error);
    watchdog.Explain(error);
  }
  // A PostgreSQL record that gives no identity counts as out of reach, and its connection is
  // reset. A SQLite file without one counts as deleted or moved.
  if (!identity && !file) {
    connection_.Reset();
    error = "Cannot reach the record " + setup_.target.Name() + ": " + error;
    return Origin::Unknown;
  }
  if (identity && state_.SameRecord(*identity)) return Origin::Same;
  error =
      "The record " + setup_.target.Name() +
      (identity ? " was replaced while the run went on: it is another record than the one the run began with"
                : " was deleted or moved away while the run went on");
  return Origin::Other;
}

SqlBoardRecord::Taken SqlBoardRecord::Take(QString& error) {
  switch (CheckOrigin(error)) {
    case Origin::Other:
      return Taken::Replaced;
    case Origin::Unknown:
      return Taken::Unreachable;
    case Origin::Same:
      break;
  }
  // CheckOrigin may have skipped opening a known SQLite file, so the connection is opened here
  // before the row is written.
  if (!connection_.Open(error)) return Taken::Unreachable;
  // The row of the number's last try goes in before its next.
  if (held_ && !spool_.Empty()) ReplaySpool();
  record::BoardRow row = NewRow();
  const Taken taken = StartRow(row, error);
  // Only an unreachable record resets the connection, so the next try connects afresh; RanOut and
  // Replaced leave it as it is.
  if (taken == Taken::Unreachable) {
    connection_.Reset();
    error = "Cannot reach the record " + setup_.target.Name() + ": " + error;
  }
  if (taken != Taken::Started) return taken;
  // The started row is remembered, so TakeNumber returns at once until Keep or EndStation finishes
  // it, and the images carry its number.
  images_->Number(*row.serial);
  started_ = row;
  return taken;
}

SqlBoardRecord::Taken SqlBoardRecord::StartRow(record::BoardRow& row, QString& error) {
  QSqlDatabase database = connection_.Database();
  if (held_) {
    row.serial = held_;
    return record::StartBoardAgain(database, row, error) ? Taken::Started : Taken::Unreachable;
  }
  switch (record::StartNumberedBoard(database, setup_.series, row, error)) {
    case record::Start::Started:
      return Taken::Started;
    case record::Start::RanOut:
      return Taken::RanOut;
    case record::Start::Failed:
      break;
  }
  return Taken::Unreachable;
}

std::optional<Outcome> SqlBoardRecord::TakeNumber() {
  // A row already started for a board not yet kept still holds its number, and the board starts
  // with it.
  if (started_) return std::nullopt;
  // Without serial numbers nothing is taken; only a replaced record stops the board.
  if (!setup_.serial) return OriginOutcome();
  bool said = false;
  for (;;) {
    QString error;
    const Taken taken = Take(error);
    // The reach error is kept so that Write can spool at once instead of waiting on the record
    // again. Any other result clears it.
    unreachable_ = taken == Taken::Unreachable ? error : "";
    switch (taken) {
      case Taken::Started:
        if (said) Tell(NoticeKind::RecordBack, "The record answers again", MessageIcon::Information);
        return std::nullopt;
      case Taken::RanOut:
        return NotStarted("The program's serial numbers have run out: " + error.toStdString() +
                          "; choose a wider --serial format");
      case Taken::Replaced:
        return Replaced(error);
      case Taken::Unreachable:
        break;
    }
    // The stop flag is checked after each failed try, so a stop that comes during a try ends the
    // wait on the next pass.
    if (setup_.stop) return Stopped();
    if (!setup_.waitForNumber) return NotStarted(error.toStdString() + ": " + std::string(ReachAdvice));
    // The waiting notice is told once per board, and the RecordBack notice only after it was.
    if (!said) {
      Tell(NoticeKind::WaitingForRecord,
           "No serial number for the next board: " + error.toStdString() + ". Trying again every " +
               std::to_string(RetrySeconds) + " s; Ctrl-C ends the station",
           MessageIcon::Error);
      said = true;
    }
    if (!PauseBeforeRetry()) return Stopped();
  }
}

// Without serial numbers a record that went away is no reason to stop; one
// that was put in its place is.
std::optional<Outcome> SqlBoardRecord::OriginOutcome() {
  if (!state_.KnowsRecord()) return std::nullopt;
  if (setup_.target.kind == record::Target::Kind::PostgreSQL && !connection_.Ready()) return std::nullopt;
  QString error;
  if (CheckOrigin(error) != Origin::Other) return std::nullopt;
  return Replaced(error);
}

std::optional<Outcome> SqlBoardRecord::NotStarted(const std::string& detail) const {
  // No run detail is given, since no download began.
  return Outcome{.port = port_,
                 .result = std::nullopt,
                 .exitStatus = ExitNoSerialNumber,
                 .message = NoSerialNumberMessage(),
                 .detail = detail + "; the board was not started"};
}

Outcome SqlBoardRecord::Replaced(const QString& error) const {
  const std::string why = error.toStdString();
  Tell(NoticeKind::RecordReplaced,
       why +
           ". No number is taken from it and no board is started: check the record, then start the run again",
       MessageIcon::Error);
  return Outcome{.port = port_,
                 .result = std::nullopt,
                 .exitStatus = ExitRecordUnusable,
                 .message = {"The record was replaced", "qvr-program", MessageIcon::Error},
                 .detail = why + "; the board was not started"};
}

Outcome SqlBoardRecord::Stopped() const {
  // An empty RunDetail and 0 s: the board was stopped while it waited for its number. With no
  // message given, MakeOutcome supplies the interrupted message naming the port.
  return MakeOutcome(port_, ProgramResult::Interrupted, std::nullopt, {}, 0);
}

// False when the run was stopped during the pause.
bool SqlBoardRecord::PauseBeforeRetry() const { return SleepUnlessStopped(RetrySeconds * 1000, setup_.stop); }

bool SqlBoardRecord::Keep(Outcome& outcome) {
  // Without a started row a fresh one is made, and it carries no serial.
  record::BoardRow row = started_ ? *started_ : NewRow();
  // The row is reset at once, so the next TakeNumber takes a new number even when the write below
  // fails.
  started_.reset();
  row.finishedAt = QDateTime::currentDateTimeUtc();
  // The start is worked back from the duration. Finished at t after 2.5 s gives t - 2500 ms; the
  // cast drops fractions of a millisecond.
  row.startedAt = row.finishedAt.addMSecs(-static_cast<qint64>(outcome.seconds * 1000));
  row.result = ResultName(outcome.result);
  row.exitStatus = outcome.exitStatus;
  // A run that never reached a phase is recorded as "open".
  row.phase = Text(outcome.run.phase ? PhaseKey(*outcome.run.phase) : "open");
  row.message = Text(outcome.message.text);
  row.detail = Text(outcome.detail);
  row.recordsSent = outcome.run.recordsSent;
  row.recordsAcknowledged = outcome.run.recordsAcknowledged;
  row.operatorName = Text(outcome.tags.operatorName);
  row.lot = Text(outcome.tags.lot);
  row.slot = Text(outcome.tags.slot);
  row.boardId = Text(outcome.tags.boardId);
  if (row.serial) {
    outcome.serial = *row.serial;
    Tell(NoticeKind::SerialNumber,
         "Serial number " + std::to_string(*row.serial) + " (" + row.serialPlace.toStdString() + ")",
         outcome.result == ProgramResult::Programmed ? MessageIcon::Information : MessageIcon::Error);
    // Only a programmed board carries its number away; any other keeps it while it is in the fixture.
    held_ = outcome.result == ProgramResult::Programmed ? std::nullopt : row.serial;
  }
  return Write(row);
}

void SqlBoardRecord::EndStation() {
  // Only a row started for a board that never came is finished here, and the fixture then holds
  // its number for its next run.
  if (!started_) return;
  record::BoardRow row = *started_;
  started_.reset();
  held_ = row.serial;
  row.finishedAt = QDateTime::currentDateTimeUtc();
  row.result = "unused";
  row.phase = "probe";
  row.detail = "No board answered before the station ended; no device holds this number";
  Write(row);
}

std::optional<HeldNumber> SqlBoardRecord::Held() const {
  if (!held_) return std::nullopt;
  return HeldNumber{.programSha256 = setup_.series.programSha256.toStdString(), .serial = *held_};
}

// A record that has just failed is not waited for again by a board that got
// no number from it, nor by a run being stopped: their receipts go to the
// spool at once.
bool SqlBoardRecord::Write(const record::BoardRow& row) {
  // Checking the origin again would wait on the record that has just failed, so the kept reach
  // error is used as the reason.
  if (!unreachable_.isEmpty() && (setup_.stop || (setup_.serial && !row.serial)))
    return Spool(row, unreachable_.toStdString(), false);
  QString error;
  switch (CheckOrigin(error)) {
    case Origin::Other:
      return Spool(row, error.toStdString() + ", so this board's receipt does not go into it", false);
    case Origin::Unknown:
      unreachable_ = error;
      return Spool(row, error.toStdString(), false);
    case Origin::Same:
      break;
  }
  const record::Finished finished = WriteIntoRecord(row, error);
  // Only a row the record refused is put aside; any other failure spools the row to wait for the
  // record.
  if (!finished) return Spool(row, error.toStdString(), finished.refused);
  // A write that succeeds clears the reach error, then replays anything spooled into the record
  // that now answers.
  unreachable_.clear();
  if (!spool_.Empty()) ReplaySpool();
  return true;
}

// A receipt the record refuses goes apart from those that wait for it.
bool SqlBoardRecord::Spool(const record::BoardRow& row, const std::string& why, bool refused) {
  QString spoolError;
  if (refused ? spool_.PutAside(row, spoolError) : spool_.Put(row, spoolError)) {
    if (refused) {
      Tell(NoticeKind::ReceiptRejected,
           why + ". The receipt is kept apart in " + spool_.Folder().toStdString() + "/" +
               record::Spool::RejectedFolder + ": look at it",
           MessageIcon::Error);
    } else {
      Tell(NoticeKind::ReceiptSpooled,
           why + ". The receipt is kept in " + spool_.Folder().toStdString() +
               " until a run reaches the record",
           MessageIcon::Error);
    }
    return true;
  }
  // Only when the spool also fails is the receipt lost. The session state is marked, and false
  // tells the caller that no board may start.
  state_.LoseReceipt();
  Tell(NoticeKind::ReceiptLost,
       why + ". " + spoolError.toStdString() +
           ": this board's receipt is lost; note its result by hand. No board is started after it",
       MessageIcon::Error);
  return false;
}

void SqlBoardRecord::Tell(NoticeKind kind, std::string text, MessageIcon icon) const {
  notices_.Tell({.kind = kind, .port = port_, .message = {std::move(text), "qvr-program", icon}});
}

record::Finished SqlBoardRecord::WriteIntoRecord(const record::BoardRow& row, QString& error) {
  if (!connection_.Open(error)) {
    // A failed open records the reach error, so Write spools the next rows without waiting.
    unreachable_ = error;
    return {};
  }
  QSqlDatabase database = connection_.Database();
  const record::Finished finished = record::FinishBoard(database, row, error);
  if (finished) return finished;
  error = "Cannot write into the record " + setup_.target.Name() + ": " + error;
  // A refused row keeps the connection, since the record did answer. Only other failures reset it
  // and set the reach error.
  if (finished.refused) return finished;
  connection_.Reset();
  unreachable_ = error;
  return finished;
}

// The record answers again: what this or another run kept meanwhile goes in now.
void SqlBoardRecord::ReplaySpool() {
  QString error;
  QStringList unreadable;
  std::vector<record::Spool::Refused> rejected;
  QSqlDatabase database = connection_.Database();
  // A replay that fails resets the connection, so the next use connects afresh. Each receipt the
  // record refused is told on its own.
  if (!spool_.Replay(database, error, unreadable, &rejected)) connection_.Reset();
  for (const auto& refused : rejected)
    Tell(NoticeKind::ReceiptRejected, RejectedText(refused), MessageIcon::Error);
}

}  // namespace qvr::run
