#pragma once

#include <QJsonObject>
#include <ostream>
#include <string>

#include "record/BoardRow.h"
#include "record/Report.h"

namespace qvr::record {

// The report as tables for a person (ReportTable.cpp), as one JSON object for
// scripts (ReportJson.cpp), and as an SVG chart of boards per hour and yield
// (ReportSvg.cpp). Times are shown in the local time with its offset.
void PrintReport(const Report& report, std::ostream& out);
QJsonObject ReportJson(const Report& report);
std::string ReportSvg(const Report& report);

// The boards as a table for a factory's own systems (ReportCsv.cpp): UTF-8,
// RFC 4180, a header line, then one line per board from CsvLine.
std::string CsvHeader();
std::string CsvLine(const BoardRow& row);
// A text field as RFC 4180 has it: quoted, quotes doubled, when it holds a
// comma, a quote, CR or LF; text a spreadsheet would run as a formula (a
// leading =, +, -, @, tab or CR) gets a single quote in front.
std::string CsvText(const QString& text);

// "1-7, 9, 11-18".
std::string RangesText(const std::vector<SerialRange>& ranges);

}  // namespace qvr::record
