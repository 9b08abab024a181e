/*
 * Carries out --report: it opens the record read-only, checks its schema, and prints the report as
 * text or as compact JSON. It then writes the optional SVG chart and CSV table. Each failure is
 * told on err along with its exit status. Receipts still held in this station's spool are only
 * counted, not read.
 */
#include "cli/ReportCommand.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QSqlDatabase>

#include "common/WholeFile.h"
#include "record/Boards.h"
#include "record/Connection.h"
#include "record/ReportViews.h"
#include "record/Schema.h"
#include "record/Spool.h"
#include "run/ExitCodes.h"
#include "run/RecordSession.h"

namespace qvr::cli {

namespace {

// The report writes nothing into the record: receipts this station kept
// while the record could not be reached wait for a run, and are said.
void TellSpool(const Options& options, const record::Target& target, std::ostream& err) {
  const record::Spool spool(run::SpoolFolder(options.spool), target);
  // The spool is mentioned only when its count is positive, and on err, so the JSON on out is left
  // alone.
  if (const int waiting = spool.Count(); waiting > 0)
    err << waiting << " receipts of this record wait in the spool " << spool.Folder().toStdString()
        << ": the next run that reaches the record writes them, and they are not counted here\n";
}

// Both files are written whole or not at all: a factory's system that reads
// them never meets half a day.
bool WriteWhole(const std::string& name, const std::string& bytes, const char* what, std::ostream& err) {
  std::string reason;
  if (WriteWholeFile(name, bytes, reason)) return true;
  err << "Cannot write the " << what << " " << name << ": " << reason
      << "; check that its folder exists and may be written\n";
  return false;
}

bool WriteSvg(const Options& options, const record::Report& report, std::ostream& err) {
  return WriteWhole(options.reportSvg, record::ReportSvg(report), "chart", err);
}

// The exit status.
int WriteCsv(const Options& options, QSqlDatabase& database, const QDateTime& since, std::ostream& err) {
  // The whole table is built in memory first so that WriteWhole gets it in one piece; if reading
  // the boards fails, no file is written.
  std::string table = record::CsvHeader();
  QString error;
  if (!record::ReadBoards(
          database, since, [&](const record::BoardRow& row) { table += record::CsvLine(row); }, error)) {
    err << "Cannot read the boards for " << options.reportCsv << ": " << error.toStdString() << '\n';
    return run::ExitRecordUnusable;
  }
  return WriteWhole(options.reportCsv, table, "table", err) ? run::ExitOk : run::ExitFileMissing;
}

}  // namespace

int ReportRecord(const Options& options, std::ostream& out, std::ostream& err) {
  QString error;
  const auto target = record::ParseTarget(QString::fromStdString(options.record), error);
  // A missing SQLite file is refused before any connection is made, so a mistyped name is reported
  // instead of being opened.
  if (target->kind == record::Target::Kind::SQLite && !QFileInfo::exists(target->file)) {
    err << "There is no record at " << target->Name().toStdString()
        << ": a qvr-program run with --record makes it; check the name\n";
    return run::ExitRecordUnusable;
  }
  record::Connection connection(*target, record::Access::ReadOnly);
  QSqlDatabase database = connection.Database();
  if (!connection.Open(error)) {
    err << error.toStdString() << ": " << run::ReachAdvice << '\n';
    return run::ExitRecordUnusable;
  }
  if (!record::CheckSchema(database, error)) {
    err << "Cannot report on " << target->Name().toStdString() << ": " << error.toStdString() << '\n';
    return run::ExitRecordUnusable;
  }
  TellSpool(options, *target, err);
  // Without --since, the null QDateTime goes to both the report and the CSV table.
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
  // The chart is written only when --report-svg names a file; the || skips WriteSvg otherwise.
  const int chart =
      options.reportSvg.empty() || WriteSvg(options, *report, err) ? run::ExitOk : run::ExitFileMissing;
  // The table reads the boards a second time, separately from the report, using the same since.
  const int table = options.reportCsv.empty() ? run::ExitOk : WriteCsv(options, database, since, err);
  // A table failure wins over a chart failure. For example, a chart that could not be written
  // together with a table whose boards could not be read gives ExitRecordUnusable.
  return table != run::ExitOk ? table : chart;
}

}  // namespace qvr::cli
