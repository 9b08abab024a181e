#pragma once

#include <ostream>
#include <string>

#include "AppState.h"
#include "LoadHexFile.h"

namespace qvr::cli {

int ExitCodeFor(LoadResult status);

// The window's message for a failed load, then where the file went wrong.
void PrintLoadFailure(const std::string& fileName, const LoadReport& report, std::ostream& err);

}  // namespace qvr::cli
