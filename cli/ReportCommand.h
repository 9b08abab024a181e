#pragma once

#include <ostream>

#include "cli/Options.h"

namespace qvr::cli {

// --report TARGET: the boards in the record, counted. Returns the exit status.
// A build without Qt SQL answers with NoReport.cpp that it keeps no record.
int ReportRecord(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace qvr::cli
