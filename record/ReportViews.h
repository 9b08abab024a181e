#pragma once

#include <QJsonObject>
#include <ostream>
#include <string>

#include "record/Report.h"

namespace qvr::record {

// The report as tables for a person (ReportTable.cpp), as one JSON object for
// scripts (ReportJson.cpp), and as an SVG chart of boards per hour and yield
// (ReportSvg.cpp).
void PrintReport(const Report& report, std::ostream& out);
QJsonObject ReportJson(const Report& report);
std::string ReportSvg(const Report& report);

// "1-7, 9, 11-18".
std::string RangesText(const std::vector<SerialRange>& ranges);

}  // namespace qvr::record
