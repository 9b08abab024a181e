#pragma once

#include <ostream>
#include <string>

namespace qvr::cli {

// Loads `fileName` as a program file and reports what a download would send,
// or what is wrong with the file and where. Returns the exit status.
int CheckFile(const std::string& fileName, std::ostream& out, std::ostream& err);

}  // namespace qvr::cli
