#pragma once

#include <optional>
#include <string>

#include "job/Job.h"

namespace qvr {

// Reads the job file `fileName` (docs/station.md): a JSON object with the
// keys name, program, kernel, log and slots, its paths relative to the file's
// folder. Nothing, with `error` naming the file and what to change, when it
// cannot be read or the job does not hold together (JobFault).
std::optional<Job> ReadJob(const std::string& fileName, std::string& error);

// A path as the job file `jobFile` holds it, from the file's folder; an
// absolute path stays as it is.
std::string PathFromJob(const std::string& jobFile, const std::string& path);

// Writes `job` to `fileName` whole or not at all, its paths relative to the
// file's folder where they lie in it; false with `error` naming the file and
// the system's reason when it cannot.
bool WriteJob(const Job& job, const std::string& fileName, std::string& error);

}  // namespace qvr
