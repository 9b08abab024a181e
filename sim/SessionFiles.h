#pragma once

#include "sim/SessionResult.h"
#include "sim/SimOptions.h"

namespace qvr::sim {

// Writes the kernel, image and wire files the options ask for, replacing
// those of an earlier session unless they are numbered: then `session`, from
// 1, ends each name. Throws std::system_error naming the file.
void WriteSessionFiles(const SimOptions& options, const SessionResult& result, int session);

}  // namespace qvr::sim
