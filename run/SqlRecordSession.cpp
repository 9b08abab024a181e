/*
 * Opens a run's record session before any port starts. OpenRecord first refuses a serial number
 * that overlaps the program, or a program without a SHA-256. It then builds the shared
 * SessionSetup and opens a read-write connection. When the record answers, Begin notes its
 * identity in the shared SessionState, replays receipts earlier runs spooled and, with a serial
 * number, checks that the next number fits. When it does not answer, a run with a serial number is
 * refused, while one without goes on and keeps receipts in the spool. ForPort then gives each port
 * its own SqlBoardRecord over the same setup and state.
 */
#include "run/SqlRecordSession.h"

#include <QSqlDatabase>
#include <QStandardPaths>
#include <QSysInfo>

#include "record/Boards.h"
#include "record/Connection.h"
#include "record/RecordIdentity.h"
#include "record/Spool.h"
#include "record/Watchdog.h"
#include "run/ExitCodes.h"
#include "run/ExitStatus.h"
#include "run/SerialFit.h"
#include "run/SqlBoardRecord.h"

namespace qvr::run {

namespace {

// An empty station setting falls back to the machine's host name.
QString StationName(const RecordSettings& settings) {
  return settings.station.empty() ? QSysInfo::machineHostName() : QString::fromStdString(settings.station);
}

// The text is moved into the Message, which always carries "qvr-program" beside it.
void Tell(NoticeSink& notices, NoticeKind kind, std::string text, MessageIcon icon) {
  notices.Tell({.kind = kind, .message = {std::move(text), "qvr-program", icon}});
}

// Writes what earlier runs had to keep in the spool, and says so.
void ReplaySpool(const SessionSetup& setup, record::Connection& connection, NoticeSink& notices) {
  // The spool is located from the setup's folder together with the target.
  const record::Spool spool(setup.spoolFolder, setup.target);
  QString error;
  QStringList unreadable;
  std::vector<record::Spool::Refused> rejected;
  QSqlDatabase database = connection.Database();
  // Replay gives no count when it fails, and error then says why. The unreadable files and refused
  // receipts are reported below whatever the count.
  const auto written = spool.Replay(database, error, unreadable, &rejected);
  if (!written) {
    Tell(notices, NoticeKind::SpoolKept,
         "Cannot write the spooled receipts into the record " + setup.target.Name().toStdString() + ": " +
             error.toStdString() + "; they stay in " + spool.Folder().toStdString(),
         MessageIcon::Error);
  } else if (*written > 0) {
    // A count of zero gives no notice, so a run with an empty spool says nothing here.
    Tell(notices, NoticeKind::SpoolReplayed,
         "Wrote " + std::to_string(*written) + " spooled receipts from " + spool.Folder().toStdString() +
             " into the record",
         MessageIcon::Information);
  }
  // Each unreadable file gets its own error notice, and so does each refused receipt after it.
  for (const QString& file : unreadable)
    Tell(notices, NoticeKind::SpoolUnreadable,
         file.toStdString() + " in the spool is no receipt: it stays there; look at it or remove it",
         MessageIcon::Error);
  for (const auto& refused : rejected)
    Tell(notices, NoticeKind::ReceiptRejected, RejectedText(refused), MessageIcon::Error);
}

// Every refusal for want of a number shares one exit code and headline. Only the detail differs,
// and it always ends by saying that no board was started.
Refusal NoNumber(const std::string& why) {
  return {ExitNoSerialNumber, NoSerialNumberMessage(), why + ". No board was started"};
}

// With a serial number, the next number must be there and fit before any board starts.
std::optional<Refusal> CheckNextNumber(const SessionSetup& setup, record::Connection& connection) {
  QString error;
  QSqlDatabase database = connection.Database();
  std::optional<qint64> next;
  {
    // The inner block limits the watchdog to the read of the next serial, and Explain is given the
    // error while the watchdog is still alive.
    const record::Watchdog watchdog(database);
    next = record::NextSerial(database, setup.series, error);
    watchdog.Explain(error);
  }
  if (!next)
    return NoNumber("Cannot read the series from the record " + setup.target.Name().toStdString() + ": " +
                    error.toStdString() + ": check the database, then run again");
  // For example, with series.largest 9999, a next number of 9999 passes with no refusal, while
  // 10000 is refused below.
  if (*next <= setup.series.largest) return std::nullopt;
  // setup.serial holds a value here, because Begin calls this only when it does.
  return NoNumber(TooLargeText(*next, *setup.serial) + ": choose a wider --serial format");
}

std::optional<Refusal> OverlapRefusal(const RecordSettings& settings, const LoadReport& program) {
  // Only a run that places a serial number and is not allowed to overwrite the program is checked
  // for overlap.
  if (!settings.serial || settings.serialOverwrite) return std::nullopt;
  const auto overlap = SerialOverlapFault(*settings.serial, program);
  if (!overlap) return std::nullopt;
  return Refusal{
      ExitSerialOverlap, {"Serial number over the program", "qvr-program", MessageIcon::Error}, *overlap};
}

// The program's series is keyed by the digest of its bytes: without one,
// every program unread would share the empty key.
std::optional<Refusal> DigestRefusal(const FileFacts& file) {
  // Any non-empty digest passes; its form is not checked here.
  if (!file.sha256.empty()) return std::nullopt;
  return Refusal{
      ExitFileMissing,
      {"Cannot read the program for its SHA-256", "qvr-program", MessageIcon::Error},
      "The program file " + file.name +
          " could not be read again for its SHA-256, which keys its serial numbers and rows in the "
          "record: check that it is there and can be read, then run again"};
}

// Uses the interrupted exit status rather than a record refusal code, so a stop is told apart from
// a missing number.
Refusal StoppedRefusal() {
  return {InterruptedStatus(),
          {"Interrupted", "qvr-program", MessageIcon::Error},
          "The run was stopped while it waited for the record; no board was started"};
}

// The record answers: what it is, what the spool kept for it, and whether
// the next number fits.
std::optional<Refusal> Begin(const SqlRecordSession& session, record::Connection& connection,
                             NoticeSink& notices) {
  const SessionSetup& setup = session.Setup();
  QString ignored;
  // When the identity cannot be read, nothing is noted and the error is dropped. Otherwise the
  // first identity told to the state becomes the one every later check compares against.
  if (const auto identity = record::IdentityOfRecord(setup.target, connection.Database(), ignored))
    session.State().SameRecord(*identity);
  ReplaySpool(setup, connection, notices);
  // Without a serial number no next number is needed, so replaying the spool is all Begin does.
  return setup.serial ? CheckNextNumber(setup, connection) : std::nullopt;
}

}  // namespace

std::string RejectedText(const record::Spool::Refused& refused) {
  return "The record refuses the spooled receipt " + refused.file.toStdString() + ": " +
         refused.reason.toStdString() + ". It is kept there, apart from the others: look at it";
}

// The mutex is needed because the threads of all ports share one SessionState. The first identity
// is stored and then compared with itself, so the first call always returns true; later calls
// return true only for that same identity.
bool SessionState::SameRecord(const QString& identity) {
  const std::lock_guard lock(mutex_);
  if (!identity_) identity_ = identity;
  return *identity_ == identity;
}

bool SessionState::KnowsRecord() const {
  const std::lock_guard lock(mutex_);
  return identity_.has_value();
}

// An empty spool setting means "qvr-download/spool" under the user's generic data location.
QString SpoolFolder(const std::string& spool) {
  if (!spool.empty()) return QString::fromStdString(spool);
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/qvr-download/spool";
}

Message NoSerialNumberMessage() { return {"No serial number", "qvr-program", MessageIcon::Error}; }

// A returned session always comes with refusal empty, and a null return always has it set. Every
// return path below keeps this rule.
std::unique_ptr<RecordSession> OpenRecord(const RecordSettings& settings, const FileFacts& file,
                                          const LoadReport& program, const Images& images,
                                          NoticeSink& notices, const std::atomic<bool>& stop,
                                          std::optional<Refusal>& refusal) {
  // The digest is checked only when there is no overlap refusal, so at most one refusal comes out
  // of these checks.
  refusal = OverlapRefusal(settings, program);
  if (!refusal) refusal = DigestRefusal(file);
  if (refusal) return nullptr;
  QString ignored;
  // The setup is moved into the session. Without a serial number, largest is 0, and
  // CheckNextNumber never reads it then.
  auto session = std::make_unique<SqlRecordSession>(
      SessionSetup{.target = *record::ParseTarget(QString::fromStdString(settings.target), ignored),
                   .station = StationName(settings),
                   .spoolFolder = SpoolFolder(settings.spool),
                   .serial = settings.serial,
                   .series = {.programSha256 = QString::fromStdString(file.sha256),
                              .first = settings.serialStart,
                              .largest = settings.serial ? LargestSerial(*settings.serial) : 0},
                   .waitForNumber = settings.waitForNumber,
                   .file = file,
                   .images = images,
                   .stop = stop});
  // The code below reads the session's own copy of the setup through this reference.
  const SessionSetup& setup = session->Setup();
  // This connection is local to OpenRecord and serves only the opening checks and the spool
  // replay. Each SqlBoardRecord holds a connection of its own.
  record::Connection connection(setup.target, record::Access::ReadWrite, &stop);
  QString error;
  if (!connection.Open(error)) {
    // A stop during the open wins over every other outcome, so an interrupted run is not reported
    // as lacking a number.
    if (stop) {
      refusal = StoppedRefusal();
      return nullptr;
    }
    // Serial numbers come from the record, so a run that needs them cannot go on without it.
    if (setup.serial) {
      refusal = NoNumber(error.toStdString() + ": " + std::string(ReachAdvice) + ", then run again");
      return nullptr;
    }
    // Without a serial number the run goes on. Receipts go to the spool, and the notice names its
    // folder.
    Tell(notices, NoticeKind::RecordUnreachable,
         error.toStdString() + ". The receipts are kept in " +
             record::Spool(setup.spoolFolder, setup.target).Folder().toStdString() +
             " until a run reaches the record",
         MessageIcon::Error);
    // refusal is still empty here, because any refusal already caused an earlier return.
    return session;
  }
  refusal = Begin(*session, connection, notices);
  // A refusal that came while the run was being stopped is reported as the interruption, not as
  // its own cause.
  if (stop && refusal) refusal = StoppedRefusal();
  return refusal ? nullptr : std::move(session);
}

// Every board record holds references to setup_ and state_, which the session owns. The session
// must therefore outlive each board record it hands out.
std::unique_ptr<BoardRecord> SqlRecordSession::ForPort(const std::string& port,
                                                       const std::optional<PortDescription>& adapter,
                                                       NoticeSink& notices,
                                                       const std::optional<HeldNumber>& held) const {
  return std::make_unique<SqlBoardRecord>(setup_, state_, port, adapter, notices, held);
}

// The parsed target is dropped; this returns the parse error text, or nullopt when the text
// parses.
std::optional<std::string> TargetFault(const QString& text) {
  QString error;
  if (record::ParseTarget(text, error)) return std::nullopt;
  return error.toStdString();
}

}  // namespace qvr::run
