/*
 * Keeps one port's boards in the record. Before a board, TakeNumber (through Start) draws a
 * numbered row from the record and stamps its serial into the images. After the board, Keep fills
 * in the row's times, result and counts and Write sends it. A row the record cannot take goes to
 * the spool folder, and the next successful write replays the spool. started_ holds the row drawn
 * but not yet kept; Keep and EndStation both clear it, so a drawn row is written at most once.
 */
#include "cli/PortRecord.h"

#include <QUuid>
#include <chrono>
#include <thread>

#include "cli/JsonEvents.h"
#include "common/Deadline.h"
#include "common/Version.h"
#include "run/AdapterText.h"
#include "run/ExitCodes.h"
#include "run/FailureDetail.h"

namespace qvr::cli {

namespace {

// A station that cannot reach the record tries again this often.
constexpr int RetrySeconds = 5;

// Empty without an adapter or without its USB id; otherwise the USB id text, followed by a space
// and the serial number when the adapter has one.
QString AdapterText(const std::optional<PortDescription>& adapter) {
  if (!adapter || !adapter->usbId) return "";
  return QString::fromStdString(run::UsbIdText(adapter->usbId) +
                                (adapter->serialNumber.empty() ? "" : " " + adapter->serialNumber));
}

// The result column: "ok", or the name of how the board ended.
QString ResultName(const std::optional<ProgramResult>& result) {
  // An outcome without a result, such as one made by NotStarted, is named "no-serial-number".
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
    // Interrupted falls through to the return below, as does any value no case names.
    case ProgramResult::Interrupted:
      break;
  }
  return "interrupted";
}

QString Text(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

PortRecord::PortRecord(const LineSettings& line, std::string port, std::string label,
                       const std::optional<PortDescription>& adapter)
    : line_(line),
      port_(std::move(port)),
      label_(std::move(label)),
      adapter_(AdapterText(adapter)),
      connection_(line.target),
      spool_(line.spoolFolder, line.target) {
  // images_ exists only when boards are numbered; Start dereferences it, so it relies on
  // line.serial being set, which TakeNumber checks first.
  if (line.serial) images_.emplace(line.images, *line.serial);
}

// A fresh row with a random UUID id and result "started". Keep also uses one for a board that drew
// no number, so every outcome still gets a row.
record::BoardRow PortRecord::NewRow() const {
  return {.id = QUuid::createUuid().toString(QUuid::WithoutBraces),
          .serialPlace = line_.serial ? Text(SerialPlaceText(*line_.serial)) : "",
          .station = line_.station,
          .port = Text(port_),
          .adapter = adapter_,
          .programFile = QString::fromLocal8Bit(line_.file.name.c_str()),
          .programSha256 = Text(line_.file.sha256),
          .kernelSha256 = Text(line_.file.kernelSha256),
          .startedAt = QDateTime::currentDateTimeUtc(),
          .result = "started",
          .toolVersion = VersionText};
}

record::Start PortRecord::Start(QString& error) {
  // On Failed the connection is reset, so the next try opens it anew, and the error gains the
  // target's name. RanOut is passed back unchanged; only Started stamps the number into the images
  // and keeps the row in started_.
  if (!connection_.Open(error)) return record::Start::Failed;
  record::BoardRow row = NewRow();
  QSqlDatabase database = connection_.Database();
  const record::Start start = record::StartNumberedBoard(database, line_.series, row, error);
  if (start == record::Start::Failed) {
    connection_.Reset();
    error = "Cannot reach the record " + line_.target.Name() + ": " + error;
  }
  if (start != record::Start::Started) return start;
  images_->Number(*row.serial);
  started_ = row;
  return start;
}

std::optional<run::Outcome> PortRecord::TakeNumber() {
  // Returns nullopt, meaning "go on", when boards are not numbered or a number is already drawn
  // and not yet kept, so that board keeps its number.
  if (!line_.serial || started_) return std::nullopt;
  bool said = false;
  // Started ends the loop; RanOut, or any failure outside a station, ends the board unstarted; at
  // a station the failure is said once and Start is tried again every RetrySeconds. `said` also
  // makes "answers again" appear only after such a failure.
  for (;;) {
    QString error;
    const record::Start start = Start(error);
    if (start == record::Start::Started) {
      if (said) Say({"The record answers again", "qvr-program", MessageIcon::Information});
      return std::nullopt;
    }
    if (start == record::Start::RanOut)
      return NotStarted("The program's serial numbers have run out: " + error.toStdString() +
                        "; choose a wider --serial format");
    if (!line_.stationMode) return NotStarted(error.toStdString() + ": " + std::string(ReachAdvice));
    if (!said) {
      const Message waiting{"No serial number for the next board: " + error.toStdString() +
                                ". Trying again every " + std::to_string(RetrySeconds) +
                                " s; Ctrl-C ends the station",
                            "qvr-program", MessageIcon::Error};
      Say(waiting);
      said = true;
    }
    // Ctrl-C during the pause ends the station with an Interrupted outcome instead of another try.
    if (!PauseBeforeRetry()) return run::MakeOutcome(port_, ProgramResult::Interrupted, std::nullopt, {}, 0);
  }
}

// The outcome has no result and ExitNoSerialNumber, so ResultName names it "no-serial-number" when
// it is kept.
std::optional<run::Outcome> PortRecord::NotStarted(const std::string& detail) const {
  return run::Outcome{.port = port_,
                      .result = std::nullopt,
                      .exitStatus = run::ExitNoSerialNumber,
                      .message = NoSerialNumberMessage(),
                      .detail = detail + "; the board was not started"};
}

// False when the user ended the station during the pause.
bool PortRecord::PauseBeforeRetry() const {
  // The flag is polled every 50 ms, so Ctrl-C ends the 5 s wait within about 50 ms; the last check
  // catches an interrupt in the final slice.
  const Deadline retry = Deadline::In(RetrySeconds * 1000LL);
  while (!retry.Passed()) {
    if (line_.interrupted) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return !line_.interrupted;
}

void PortRecord::Keep(run::Outcome& outcome) {
  record::BoardRow row = started_ ? *started_ : NewRow();
  started_.reset();
  row.finishedAt = QDateTime::currentDateTimeUtc();
  // startedAt is taken back from the run's length: 12.5 s gives finishedAt minus 12500 ms,
  // replacing the time the number was drawn.
  row.startedAt = row.finishedAt.addMSecs(-static_cast<qint64>(outcome.seconds * 1000));
  row.result = ResultName(outcome.result);
  row.exitStatus = outcome.exitStatus;
  // "open" when the run reached no phase.
  row.phase = Text(outcome.run.phase ? run::PhaseKey(*outcome.run.phase) : "open");
  row.message = Text(outcome.message.text);
  row.detail = Text(outcome.detail);
  row.recordsSent = outcome.run.recordsSent;
  row.recordsAcknowledged = outcome.run.recordsAcknowledged;
  // Only a numbered board sets outcome.serial for the caller; its line is shown as info when
  // programmed, as a failure otherwise.
  if (row.serial) {
    outcome.serial = *row.serial;
    const std::string line =
        label_ + "Serial number " + std::to_string(*row.serial) + " (" + row.serialPlace.toStdString() + ")";
    if (outcome.result == ProgramResult::Programmed) {
      line_.screen.Info(line);
    } else {
      line_.screen.Failure(line);
    }
  }
  Write(row);
}

void PortRecord::EndStation() {
  // A number drawn for a board that never came is written as "unused", so the record shows that no
  // device holds it.
  if (!started_) return;
  record::BoardRow row = *started_;
  started_.reset();
  row.finishedAt = QDateTime::currentDateTimeUtc();
  row.result = "unused";
  row.phase = "probe";
  row.detail = "No board answered before the station ended; no device holds this number";
  Write(row);
}

void PortRecord::Write(const record::BoardRow& row) {
  QString error;
  // After a successful write, rows spooled earlier go in over the same connection; on failure the
  // row is spooled, and if that fails too the receipt is lost and the user is told so.
  if (WriteIntoRecord(row, error)) {
    if (!spool_.Empty()) ReplaySpool();
    return;
  }
  QString spoolError;
  if (spool_.Put(row, spoolError)) {
    Say({error.toStdString() + ". The receipt is kept in " + spool_.Folder().toStdString() +
             " until a run reaches the record",
         "qvr-program", MessageIcon::Error});
  } else {
    Say({error.toStdString() + ". " + spoolError.toStdString() +
             ": this board's receipt is lost; note its result by hand",
         "qvr-program", MessageIcon::Error});
  }
}

// Said also with --json, and to a station's window, which reads the JSON.
void PortRecord::Say(const Message& message) const {
  // The JSON object goes out first, then the labelled screen line.
  line_.screen.Json(MessageObject(port_, message));
  if (message.icon == MessageIcon::Information) {
    line_.screen.Info(label_ + message.text);
  } else {
    line_.screen.Failure(label_ + message.text);
  }
}

bool PortRecord::WriteIntoRecord(const record::BoardRow& row, QString& error) {
  if (!connection_.Open(error)) return false;
  QSqlDatabase database = connection_.Database();
  if (record::FinishBoard(database, row, error)) return true;
  // Reset after a failed write, so the next write opens the connection anew.
  connection_.Reset();
  error = "Cannot write into the record " + line_.target.Name() + ": " + error;
  return false;
}

// The record answers again: what this or another run kept meanwhile goes in now.
void PortRecord::ReplaySpool() {
  QString error;
  QStringList unreadable;
  QSqlDatabase database = connection_.Database();
  // Errors and unreadable names are dropped here; a failed replay only resets the connection.
  if (!spool_.Replay(database, error, unreadable)) connection_.Reset();
}

}  // namespace qvr::cli
