#pragma once

#include <filesystem>
#include <string>

namespace qvr::test {

// The shipped example `name` (examples/) copied into `folder`.
std::filesystem::path CopyExample(const std::string& name, const std::filesystem::path& folder);

}  // namespace qvr::test
