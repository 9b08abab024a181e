#pragma once

#include <string>

#include "cli/Options.h"
#include "run/RecordSettings.h"

namespace qvr::cli {

// Puts the settings of the job file named by --job in place of the options
// they stand for: the program file, the kernel, the ports and the log, and
// the job's record in place of `record`'s, whose spool and wait for a number
// stay the options'. False, with `error` naming the job and what to change,
// when it cannot be read or does not hold together.
bool TakeJob(Options& options, run::RecordSettings& record, std::string& error);

}  // namespace qvr::cli
