/*
 * Reads, without starting a board, the number the record would give next to the program's series.
 * The series is keyed by the program file's SHA-256, with the configured first number and the
 * largest number the serial format holds.
 */
#include <QFileInfo>
#include <QSqlDatabase>

#include "record/Boards.h"
#include "record/Connection.h"
#include "run/FileDigest.h"
#include "run/RecordSession.h"

namespace qvr::run {

// A record not made yet holds no series: the next board starts one.
std::optional<NextSerial> RecordedNextSerial(const RecordSettings& settings, const std::string& programFile,
                                             std::string& error) {
  const record::Series series{.programSha256 = QString::fromStdString(FileSha256(programFile)),
                              .first = settings.serialStart,
                              .largest = LargestSerial(*settings.serial)};
  QString fault;
  // target is dereferenced without looking at fault, so settings.target must already parse.
  const auto target = record::ParseTarget(QString::fromStdString(settings.target), fault);
  const std::string name = target->Name().toStdString();
  // A missing SQLite file is not opened, because opening it would make a new record. The series is
  // reported as new, starting at serialStart.
  if (target->kind == record::Target::Kind::SQLite && !QFileInfo::exists(target->file))
    return NextSerial{.number = series.first, .newSeries = true, .recordName = name};
  record::Connection connection(*target);
  QSqlDatabase database = connection.Database();
  std::optional<qint64> next;
  // A failed open and a failed query both leave next empty, and each sets fault for the message.
  if (connection.Open(fault)) next = record::NextSerial(database, series, fault);
  if (!next) {
    error = "Cannot read the series from the record " + name + ": " + fault.toStdString();
    return std::nullopt;
  }
  return NextSerial{.number = *next, .recordName = name};
}

}  // namespace qvr::run
