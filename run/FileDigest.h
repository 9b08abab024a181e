#pragma once

#include <string>

namespace qvr::run {

// The SHA-256 of the file's bytes in lower-case hex; empty when it cannot be read.
std::string FileSha256(const std::string& fileName);

}  // namespace qvr::run
