#include "run/SqlBoardRecord.h"

#include <QUuid>

#include "common/Version.h"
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
    case ProgramResult::Interrupted:
      break;
  }
  return "interrupted";
}

QString Text(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

SqlBoardRecord::SqlBoardRecord(const SessionSetup& setup, std::string port,
                               const std::optional<PortDescription>& adapter, NoticeSink& notices)
    : setup_(setup),
      port_(std::move(port)),
      adapter_(QString::fromStdString(AdapterText(adapter))),
      notices_(notices),
      connection_(setup.target),
      spool_(setup.spoolFolder, setup.target) {
  if (setup.serial) images_.emplace(setup.images, *setup.serial);
}

record::BoardRow SqlBoardRecord::NewRow() const {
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

record::Start SqlBoardRecord::Start(QString& error) {
  if (!connection_.Open(error)) return record::Start::Failed;
  record::BoardRow row = NewRow();
  QSqlDatabase database = connection_.Database();
  const record::Start start = record::StartNumberedBoard(database, setup_.series, row, error);
  if (start == record::Start::Failed) {
    connection_.Reset();
    error = "Cannot reach the record " + setup_.target.Name() + ": " + error;
  }
  if (start != record::Start::Started) return start;
  images_->Number(*row.serial);
  started_ = row;
  return start;
}

std::optional<Outcome> SqlBoardRecord::TakeNumber() {
  if (!setup_.serial || started_) return std::nullopt;
  bool said = false;
  for (;;) {
    QString error;
    const record::Start start = Start(error);
    if (start == record::Start::Started) {
      if (said) Tell(NoticeKind::RecordBack, "The record answers again", MessageIcon::Information);
      return std::nullopt;
    }
    if (start == record::Start::RanOut)
      return NotStarted("The program's serial numbers have run out: " + error.toStdString() +
                        "; choose a wider --serial format");
    if (!setup_.waitForNumber) return NotStarted(error.toStdString() + ": " + std::string(ReachAdvice));
    if (!said) {
      Tell(NoticeKind::WaitingForRecord,
           "No serial number for the next board: " + error.toStdString() + ". Trying again every " +
               std::to_string(RetrySeconds) + " s; Ctrl-C ends the station",
           MessageIcon::Error);
      said = true;
    }
    if (!PauseBeforeRetry()) return MakeOutcome(port_, ProgramResult::Interrupted, std::nullopt, {}, 0);
  }
}

std::optional<Outcome> SqlBoardRecord::NotStarted(const std::string& detail) const {
  return Outcome{.port = port_,
                 .result = std::nullopt,
                 .exitStatus = ExitNoSerialNumber,
                 .message = NoSerialNumberMessage(),
                 .detail = detail + "; the board was not started"};
}

// False when the run was stopped during the pause.
bool SqlBoardRecord::PauseBeforeRetry() const { return SleepUnlessStopped(RetrySeconds * 1000, setup_.stop); }

void SqlBoardRecord::Keep(Outcome& outcome) {
  record::BoardRow row = started_ ? *started_ : NewRow();
  started_.reset();
  row.finishedAt = QDateTime::currentDateTimeUtc();
  row.startedAt = row.finishedAt.addMSecs(-static_cast<qint64>(outcome.seconds * 1000));
  row.result = ResultName(outcome.result);
  row.exitStatus = outcome.exitStatus;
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
  }
  Write(row);
}

void SqlBoardRecord::EndStation() {
  if (!started_) return;
  record::BoardRow row = *started_;
  started_.reset();
  row.finishedAt = QDateTime::currentDateTimeUtc();
  row.result = "unused";
  row.phase = "probe";
  row.detail = "No board answered before the station ended; no device holds this number";
  Write(row);
}

void SqlBoardRecord::Write(const record::BoardRow& row) {
  QString error;
  if (WriteIntoRecord(row, error)) {
    if (!spool_.Empty()) ReplaySpool();
    return;
  }
  QString spoolError;
  if (spool_.Put(row, spoolError)) {
    Tell(NoticeKind::ReceiptSpooled,
         error.toStdString() + ". The receipt is kept in " + spool_.Folder().toStdString() +
             " until a run reaches the record",
         MessageIcon::Error);
  } else {
    Tell(NoticeKind::ReceiptLost,
         error.toStdString() + ". " + spoolError.toStdString() +
             ": this board's receipt is lost; note its result by hand",
         MessageIcon::Error);
  }
}

void SqlBoardRecord::Tell(NoticeKind kind, std::string text, MessageIcon icon) const {
  notices_.Tell({.kind = kind, .port = port_, .message = {std::move(text), "qvr-program", icon}});
}

bool SqlBoardRecord::WriteIntoRecord(const record::BoardRow& row, QString& error) {
  if (!connection_.Open(error)) return false;
  QSqlDatabase database = connection_.Database();
  if (record::FinishBoard(database, row, error)) return true;
  connection_.Reset();
  error = "Cannot write into the record " + setup_.target.Name() + ": " + error;
  return false;
}

// The record answers again: what this or another run kept meanwhile goes in now.
void SqlBoardRecord::ReplaySpool() {
  QString error;
  QStringList unreadable;
  QSqlDatabase database = connection_.Database();
  if (!spool_.Replay(database, error, unreadable)) connection_.Reset();
}

}  // namespace qvr::run
