#pragma once

#include <chrono>
#include <cstddef>

namespace qvr {

// How every port sets up its line: `baud`, 8 data bits, no parity, one stop
// bit, no flow control, DTR and RTS inactive. Only the rate is the caller's.
struct LineSettings {
  int baud = 0;
};

// A start bit, eight data bits and a stop bit.
inline constexpr int BitsPerByte = 10;

// How long `bytes` take on the line.
inline constexpr std::chrono::microseconds LineTime(const LineSettings& line, std::size_t bytes) {
  return std::chrono::microseconds(static_cast<long long>(bytes) * BitsPerByte * 1'000'000 / line.baud);
}

}  // namespace qvr
