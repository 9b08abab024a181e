#pragma once

#include <string>

#include "cli/Options.h"
#include "run/Production.h"
#include "run/RecordSettings.h"

namespace qvr::cli {

// Puts the settings of the job file named by --job in place of the options
// they stand for: the program file, the kernel, the ports, their slots and
// the log, the job's record in place of `record`'s, whose spool and wait for
// a number stay the options', and the job's lot, quantity and alarm in
// `production`, whose operator stays --operator's. False, with `error`
// naming the job and what to change, when it cannot be read, does not hold
// together, or scans its boards' labels, which a terminal shared by several
// ports cannot take.
bool TakeJob(Options& options, run::RecordSettings& record, run::Production& production, std::string& error);

}  // namespace qvr::cli
