#pragma once

#include <optional>
#include <string>

#include "job/Job.h"

namespace qvr {

// The first thing that keeps `job` from running, said so that the user knows
// what to change; nothing when it holds together: a name, a program and a
// kernel that can be read, a log, files of their own for the program, the
// kernel, the log and the record, slots each with a name of its own and a
// port of a known form that no other slot has, names and ports each one line
// of text, and the line's keys (LineFault).
std::optional<std::string> JobFault(const Job& job);

// What is wrong with `port` as a slot's port; nothing for a known form.
std::optional<std::string> PortFault(const std::string& port);

}  // namespace qvr
