#pragma once

#include <optional>
#include <string>

#include "job/Job.h"

namespace qvr {

// What keeps the line's keys of `job` from holding together, said so that
// the user knows what to change: a layout with room for every slot, and a
// quantity only for a named lot. Nothing when they hold.
std::optional<std::string> LineFault(const Job& job);

}  // namespace qvr
