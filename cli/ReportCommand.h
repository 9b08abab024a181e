#pragma once

#include <QDateTime>
#include <QString>
#include <optional>
#include <ostream>

#include "cli/Options.h"

namespace qvr::cli {

// --since: "2024-05-01", or a time such as "2024-05-01T08:00"; UTC unless it
// names its offset.
std::optional<QDateTime> ParseSince(const QString& text);

// --report TARGET: writes what the spool kept for the record, then prints
// the report as tables, or as one JSON object with --json, and draws the
// chart with --report-svg. Returns the exit status.
int ReportRecord(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace qvr::cli
