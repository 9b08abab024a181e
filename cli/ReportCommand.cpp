#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>
#include <QSqlDatabase>

#include "cli/ExitCodes.h"
#include "cli/LineRecord.h"
#include "cli/RunRecord.h"
#include "record/Connection.h"
#include "record/ReportViews.h"
#include "record/Spool.h"

namespace qvr::cli {

namespace {

// The receipts this station kept while the record could not be reached count too.
void ReplaySpool(const Options& options, record::Connection& connection, std::ostream& err) {
  const record::Spool spool(SpoolFolder(options), connection.GetTarget());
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

}  // namespace

int ReportRecord(const Options& options, std::ostream& out, std::ostream& err) {
  QString error;
  const auto target = record::ParseTarget(QString::fromStdString(options.record), error);
  if (target->kind == record::Target::Kind::SQLite && !QFileInfo::exists(target->file)) {
    err << "There is no record at " << target->Name().toStdString()
        << ": a qvr-program run with --record makes it; check the name\n";
    return ExitRecordUnusable;
  }
  record::Connection connection(*target);
  QSqlDatabase database = connection.Database();
  if (!connection.Open(error)) {
    err << error.toStdString() << ": " << ReachAdvice << '\n';
    return ExitRecordUnusable;
  }
  ReplaySpool(options, connection, err);
  const QDateTime since =
      options.since.empty() ? QDateTime() : *ParseSince(QString::fromStdString(options.since));
  auto report = record::ReadReport(database, since, error);
  if (!report) {
    err << "Cannot read the record " << target->Name().toStdString() << ": " << error.toStdString() << '\n';
    return ExitRecordUnusable;
  }
  report->target = target->Name();
  if (options.json) {
    out << QJsonDocument(record::ReportJson(*report)).toJson(QJsonDocument::Compact).toStdString() << '\n';
  } else {
    record::PrintReport(*report, out);
  }
  if (!options.reportSvg.empty() && !WriteSvg(options, *report, err)) return ExitFileMissing;
  return ExitOk;
}

}  // namespace qvr::cli
