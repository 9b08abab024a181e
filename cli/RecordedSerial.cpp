/*
 * Reads the next serial number of the program's series from the --record target, and says it on
 * out, or says on err why it cannot be read.
 */
#include <QFileInfo>
#include <QSqlDatabase>

#include "cli/RunRecord.h"
#include "record/Boards.h"
#include "record/Connection.h"
#include "run/FileDigest.h"

namespace qvr::cli {

// A record not made yet holds no series: the next board starts one.
std::optional<qint64> RecordedNextSerial(const Options& options, std::ostream& out, std::ostream& err) {
  // The series is keyed by the program file's SHA-256, together with --serial-start and the
  // largest number the serial place can hold.
  const record::Series series{.programSha256 = QString::fromStdString(run::FileSha256(options.file)),
                              .first = options.serialStart,
                              .largest = LargestSerial(*options.serial)};
  QString error;
  const auto target = record::ParseTarget(QString::fromStdString(options.record), error);
  if (target->kind == record::Target::Kind::SQLite && !QFileInfo::exists(target->file)) {
    out << "The next board gets " << series.first << ", the first of a new series (--serial-start)\n";
    return series.first;
  }
  record::Connection connection(*target);
  QSqlDatabase database = connection.Database();
  std::optional<qint64> next;
  // A failed open and a failed read end in the same message on err, carrying whichever error was
  // set.
  if (connection.Open(error)) next = record::NextSerial(database, series, error);
  if (!next) {
    err << "Cannot read the series from the record " << target->Name().toStdString() << ": "
        << error.toStdString() << '\n';
    return std::nullopt;
  }
  out << "The next board gets " << *next << ", from the record " << target->Name().toStdString() << '\n';
  return next;
}

}  // namespace qvr::cli
