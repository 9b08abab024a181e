#pragma once

#include <string>

#include "download/Downloader.h"

namespace qvr::run {

// "Waking the device (probe)", "Kernel upload", ...: how the user sees a phase.
std::string PhaseTitle(Phase phase);
// "probe", "kernel", ...: the phase in JSON.
std::string PhaseKey(Phase phase);

// The line that follows a failure's message: where the download stopped, what
// the device should have sent, what it sent, and what to check. Empty for a
// good download.
std::string FailureDetail(ProgramResult result, const RunDetail& run, const std::string& port);

}  // namespace qvr::run
