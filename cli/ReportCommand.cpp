#include "cli/ReportCommand.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>
#include <QSqlDatabase>

#include "record/Boards.h"
#include "record/Connection.h"
#include "record/ReportViews.h"
#include "record/Spool.h"
#include "run/ExitCodes.h"
#include "run/RecordSession.h"

namespace qvr::cli {

namespace {

// The receipts this station kept while the record could not be reached count too.
void ReplaySpool(const Options& options, record::Connection& connection, std::ostream& err) {
  const record::Spool spool(run::SpoolFolder(options.spool), connection.GetTarget());
  QString error;
  QStringList unreadable;
  QSqlDatabase database = connection.Database();
  if (!spool.Replay(database, error, unreadable))
    err << "Cannot write the spooled receipts into the record: " << error.toStdString() << "; they stay in "
        << spool.Folder().toStdString() << '\n';
}

bool WriteSvg(const Options& options, const record::Report& report, std::ostream& err) {
  QSaveFile file(QString::fromStdString(options.reportSvg));
  const std::string svg = record::ReportSvg(report);
  if (file.open(QIODevice::WriteOnly) && file.write(svg.data(), static_cast<qint64>(svg.size())) >= 0 &&
      file.commit())
    return true;
  err << "Cannot write the chart " << options.reportSvg << ": " << file.errorString().toStdString() << '\n';
  return false;
}

// The table is written whole or not at all: a factory's system that reads it
// never meets half a day. The exit status.
int WriteCsv(const Options& options, QSqlDatabase& database, const QDateTime& since, std::ostream& err) {
  QSaveFile file(QString::fromStdString(options.reportCsv));
  QString error;
  if (file.open(QIODevice::WriteOnly)) {
    const auto write = [&](const std::string& text) {
      file.write(text.data(), static_cast<qint64>(text.size()));
    };
    write(record::CsvHeader());
    if (!record::ReadBoards(
            database, since, [&](const record::BoardRow& row) { write(record::CsvLine(row)); }, error)) {
      err << "Cannot read the boards for " << options.reportCsv << ": " << error.toStdString() << '\n';
      return run::ExitRecordUnusable;
    }
    if (file.commit()) return run::ExitOk;
  }
  err << "Cannot write the table " << options.reportCsv << ": " << file.errorString().toStdString()
      << "; check that its folder exists and may be written\n";
  return run::ExitFileMissing;
}

}  // namespace

int ReportRecord(const Options& options, std::ostream& out, std::ostream& err) {
  QString error;
  const auto target = record::ParseTarget(QString::fromStdString(options.record), error);
  if (target->kind == record::Target::Kind::SQLite && !QFileInfo::exists(target->file)) {
    err << "There is no record at " << target->Name().toStdString()
        << ": a qvr-program run with --record makes it; check the name\n";
    return run::ExitRecordUnusable;
  }
  record::Connection connection(*target);
  QSqlDatabase database = connection.Database();
  if (!connection.Open(error)) {
    err << error.toStdString() << ": " << run::ReachAdvice << '\n';
    return run::ExitRecordUnusable;
  }
  ReplaySpool(options, connection, err);
  const QDateTime since =
      options.since.empty() ? QDateTime() : *ParseSince(QString::fromStdString(options.since));
  auto report = record::ReadReport(database, since, error);
  if (!report) {
    err << "Cannot read the record " << target->Name().toStdString() << ": " << error.toStdString() << '\n';
    return run::ExitRecordUnusable;
  }
  report->target = target->Name();
  if (options.json) {
    out << QJsonDocument(record::ReportJson(*report)).toJson(QJsonDocument::Compact).toStdString() << '\n';
  } else {
    record::PrintReport(*report, out);
  }
  const int chart =
      options.reportSvg.empty() || WriteSvg(options, *report, err) ? run::ExitOk : run::ExitFileMissing;
  const int table = options.reportCsv.empty() ? run::ExitOk : WriteCsv(options, database, since, err);
  return table != run::ExitOk ? table : chart;
}

}  // namespace qvr::cli
