#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qvr::test {

// Builds well-formed S-record lines (with CR LF) for test files.
std::string SRecord(int type, std::uint16_t address, const std::vector<std::uint8_t>& data);
std::string S9();

}  // namespace qvr::test
