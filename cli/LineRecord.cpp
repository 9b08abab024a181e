/*
 * Connects a --record run to its database before any port opens. OpenRecord first refuses a serial
 * number that would overwrite program data unless overwriting was allowed. It then builds the
 * shared LineSettings and opens the target. Receipts spooled by earlier runs are written in. With
 * --serial, it checks that the next number fits the chosen format. A refusal comes back through
 * `refusal` together with a null record. An unreachable database without --serial still yields a
 * record, whose receipts go to the spool. LineRecord then hands each port a PortRecord built from
 * the same settings.
 */
#include "cli/LineRecord.h"

#include <QSqlDatabase>
#include <QStandardPaths>
#include <QSysInfo>

#include "cli/PortRecord.h"
#include "cli/SerialCheck.h"
#include "record/Boards.h"
#include "record/Connection.h"
#include "record/Spool.h"
#include "run/ExitCodes.h"

namespace qvr::cli {

namespace {

QString StationName(const Options& options) {
  // When no station name was given, the machine's host name is used.
  return options.station.empty() ? QSysInfo::machineHostName() : QString::fromStdString(options.station);
}

// Writes what earlier runs had to keep in the spool, and says so.
void ReplaySpool(const LineSettings& line, record::Connection& connection) {
  const record::Spool spool(line.spoolFolder, line.target);
  QString error;
  QStringList unreadable;
  QSqlDatabase database = connection.Database();
  const auto written = spool.Replay(database, error, unreadable);
  // A failed replay leaves the receipts in the folder for a later run. A replay of zero receipts
  // says nothing.
  if (!written) {
    line.screen.Failure("Cannot write the spooled receipts into the record " +
                        line.target.Name().toStdString() + ": " + error.toStdString() + "; they stay in " +
                        spool.Folder().toStdString());
  } else if (*written > 0) {
    line.screen.Info("Wrote " + std::to_string(*written) + " spooled receipts from " +
                     spool.Folder().toStdString() + " into the record");
  }
  // Each file that is not a receipt is named on its own and left in place.
  for (const QString& file : unreadable)
    line.screen.Failure(file.toStdString() +
                        " in the spool is no receipt: it stays there; look at it or remove it");
}

Refusal NoNumber(const std::string& why) {
  // Every refusal for lack of a number ends by saying that no board was started.
  return {run::ExitNoSerialNumber, NoSerialNumberMessage(), why + ". No board was started"};
}

// With --serial, the next number must be there and fit before any board starts.
std::optional<Refusal> CheckNextNumber(const LineSettings& line, record::Connection& connection) {
  QString error;
  QSqlDatabase database = connection.Database();
  const auto next = record::NextSerial(database, line.series, error);
  if (!next)
    return NoNumber("Cannot read the series from the record " + line.target.Name().toStdString() + ": " +
                    error.toStdString() + ": check the database, then run again");
  // A next number up to the largest the format holds passes. Anything larger is refused before any
  // board could get a number that does not fit.
  if (*next <= line.series.largest) return std::nullopt;
  return NoNumber(TooLargeText(*next, *line.serial) + ": choose a wider --serial format");
}

}  // namespace

QString SpoolFolder(const Options& options) {
  if (!options.spool.empty()) return QString::fromStdString(options.spool);
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/qvr-download/spool";
}

Message NoSerialNumberMessage() { return {"No serial number", "qvr-program", MessageIcon::Error}; }

std::unique_ptr<RunRecord> OpenRecord(const Options& options, const run::FileFacts& file,
                                      const LoadReport& program, const Images& images, Screen& screen,
                                      const std::atomic<bool>& interrupted, std::optional<Refusal>& refusal) {
  // This check needs only the options and the loaded program, so it runs before the database is
  // touched.
  if (options.serial && !options.serialOverwrite) {
    if (const auto overlap = SerialOverlapFault(*options.serial, program)) {
      refusal = Refusal{run::ExitSerialOverlap,
                        {"Serial number over the program", "qvr-program", MessageIcon::Error},
                        *overlap};
      return nullptr;
    }
  }
  QString ignored;
  // The parse error is discarded. The target text is expected to have passed TargetFault when the
  // options were checked. Without --serial, `largest` is 0.
  const LineSettings line{.target = *record::ParseTarget(QString::fromStdString(options.record), ignored),
                          .station = StationName(options),
                          .spoolFolder = SpoolFolder(options),
                          .serial = options.serial,
                          .series = {.programSha256 = QString::fromStdString(file.sha256),
                                     .first = options.serialStart,
                                     .largest = options.serial ? LargestSerial(*options.serial) : 0},
                          .stationMode = options.repeat,
                          .file = file,
                          .images = images,
                          .screen = screen,
                          .interrupted = interrupted};
  record::Connection connection(line.target);
  QString error;
  if (!connection.Open(error)) {
    // Numbers come only from the record, so with --serial an unreachable record stops the run.
    if (line.serial) {
      refusal = NoNumber(error.toStdString() + ": " + std::string(ReachAdvice) + ", then run again");
      return nullptr;
    }
    screen.Failure(error.toStdString() + ". The receipts are kept in " +
                   record::Spool(line.spoolFolder, line.target).Folder().toStdString() +
                   " until a run reaches the record");
    // Without --serial, the run goes on with a record whose receipts wait in the spool.
    return std::make_unique<LineRecord>(line);
  }
  // The spool is replayed before the number check. The check then reads a series that includes the
  // receipts just written.
  ReplaySpool(line, connection);
  if (line.serial) refusal = CheckNextNumber(line, connection);
  return refusal ? nullptr : std::make_unique<LineRecord>(line);
}

std::unique_ptr<BoardRecord> LineRecord::ForPort(const std::string& port, const std::string& label,
                                                 const std::optional<PortDescription>& adapter) const {
  // Each port gets a PortRecord of its own built on the same shared settings, so ports' threads do
  // not share one board record.
  return std::make_unique<PortRecord>(settings_, port, label, adapter);
}

// Returns no fault when the text parses as a target, or else the parser's message.
std::optional<std::string> TargetFault(const QString& text) {
  QString error;
  if (record::ParseTarget(text, error)) return std::nullopt;
  return error.toStdString();
}

}  // namespace qvr::cli
