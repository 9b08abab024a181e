#pragma once

#include <ostream>

#include "cli/Options.h"

namespace qvr::cli {

// --check with --serial: where the number goes, which record carries it, and
// the number the next board gets (from --record when given). Returns the
// exit status.
int CheckSerial(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace qvr::cli
