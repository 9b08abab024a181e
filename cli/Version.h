#pragma once

namespace qvr::cli {

inline constexpr char ToolVersion[] = "2.00";

}  // namespace qvr::cli
