#pragma once

#include <string>

#include "cli/Options.h"
#include "job/Job.h"

namespace qvr::cli {

// Puts the settings of the job file named by --job in place of the options
// they stand for: the program file, the kernel, the ports, the log and the
// record. False, with `error` naming the job and what to change, when it
// cannot be read or does not hold together.
bool TakeJob(Options& options, std::string& error);

// The settings of `job`, read from `jobFile`, in place of the options they
// stand for; false, with `error`, when its record cannot be read as a target.
bool ApplyJob(const Job& job, const std::string& jobFile, Options& options, std::string& error);

}  // namespace qvr::cli
