#include <cstdio>

#include "record/LocalTime.h"
#include "record/ReportViews.h"

namespace qvr::record {

namespace {

constexpr char LineEnd[] = "\r\n";

// Text that a spreadsheet would run as a formula, or whose start it would
// strip: the usual safe form is a single quote before it, which the
// spreadsheet shows and other readers keep as part of the text.
bool LooksLikeFormula(const QString& text) {
  return !text.isEmpty() && QString("=+-@\t\r").contains(text.front());
}

std::string Seconds(const BoardRow& row) {
  if (!row.startedAt.isValid() || !row.finishedAt.isValid()) return "";
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", row.startedAt.msecsTo(row.finishedAt) / 1000.0);
  return text;
}

std::string Number(const std::optional<qint64>& number) { return number ? std::to_string(*number) : ""; }

}  // namespace

std::string CsvText(const QString& text) {
  QString field = LooksLikeFormula(text) ? "'" + text : text;
  if (field.contains(',') || field.contains('"') || field.contains('\r') || field.contains('\n'))
    field = '"' + field.replace('"', "\"\"") + '"';
  return field.toStdString();
}

std::string CsvHeader() {
  return std::string(
             "started,station,operator,lot,slot,port,serial,result,phase,seconds,program_sha256,"
             "board_id") +
         LineEnd;
}

std::string CsvLine(const BoardRow& row) {
  const auto text = [](const QString& value) { return CsvText(value) + ","; };
  // Times and numbers of the tool's own, which never need quotes.
  const auto data = [](const std::string& value) { return value + ","; };
  return data(LocalIsoText(row.startedAt).toStdString()) + text(row.station) + text(row.operatorName) +
         text(row.lot) + text(row.slot) + text(row.port) + data(Number(row.serial)) + text(row.result) +
         text(row.phase) + data(Seconds(row)) + text(row.programSha256) + CsvText(row.boardId) + LineEnd;
}

}  // namespace qvr::record
