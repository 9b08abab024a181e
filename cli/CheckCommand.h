#pragma once

#include <ostream>
#include <string>

namespace qvr::cli {

// Loads `fileName` as a program file and reports what a download would send,
// or what is wrong with the file and where. Returns the exit status.
int CheckFile(const std::string& fileName, std::ostream& out, std::ostream& err);

// Loads `kernelFile` as the kernel and says what it holds, or that a download
// would stop at "Can not load 'Velkor.a20'" and why. True when it loaded.
bool CheckKernel(const std::string& kernelFile, std::ostream& out, std::ostream& err);

}  // namespace qvr::cli
