#pragma once

#include <ostream>
#include <string>

#include "images/LoadHexFile.h"

namespace qvr {

// Where the file went wrong: "prog.a20:3: record 1 (address 0300): reason".
std::string LoadFailureWhere(const std::string& fileName, const LoadReport& report);

// The window's message for a failed load, then where the file went wrong.
void PrintLoadFailure(const std::string& fileName, LoadResult status, const LoadReport& report,
                      std::ostream& err);

}  // namespace qvr
