#pragma once

#include <cstddef>

namespace qvr {

// 9600 baud, 8N1: ten bit times per byte on the line.
inline constexpr double LineBytesPerSecond = 9600.0 / 10.0;

inline constexpr double LineSeconds(std::size_t bytes) { return static_cast<double>(bytes) / LineBytesPerSecond; }

}  // namespace qvr
