#pragma once

#include <ostream>
#include <string>

#include "LoadHexFile.h"

namespace qvr::cli {

int ExitCodeFor(LoadResult status);

// The window's message for a failed load, then where the file went wrong.
void PrintLoadFailure(const std::string& fileName, LoadResult status, const LoadReport& report,
                      std::ostream& err);

// Where and why the load of `fileName` failed, on one line.
void PrintLoadPlace(const std::string& fileName, const LoadReport& report, std::ostream& err);

}  // namespace qvr::cli
