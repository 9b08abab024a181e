#pragma once

#include <QString>
#include <ostream>
#include <string>

#include "record/Report.h"

// What the report's tables for a person share.
namespace qvr::record {

// A value from the record as one line: a station or file name may hold anything.
std::string Printable(const QString& text);

// "66.7 %".
std::string Percent(double value);

// Each program's serial numbers, a line for each run of numbers given
// (ReportSeriesText.cpp).
void PrintSeries(const Report& report, std::ostream& out);

}  // namespace qvr::record
