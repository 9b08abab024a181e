#pragma once

#include <optional>
#include <string>

#include "job/Job.h"
#include "run/RecordSettings.h"

namespace qvr::run {

// The record that `job`, read from `jobFile`, keeps its boards in, and their
// serial numbers: empty settings when it keeps none. Nothing, with `error`
// naming the job and what to change, when its record cannot be read as one.
// The spool and whether a board waits for its number are the caller's.
std::optional<RecordSettings> JobRecordSettings(const Job& job, const std::string& jobFile,
                                                std::string& error);

}  // namespace qvr::run
