#pragma once

#include "sim/SessionResult.h"
#include "sim/SimOptions.h"

namespace qvr::sim {

// Writes the kernel, image and wire files the options ask for, replacing
// those of an earlier session. Throws std::system_error naming the file.
void WriteSessionFiles(const SimOptions& options, const SessionResult& result);

}  // namespace qvr::sim
