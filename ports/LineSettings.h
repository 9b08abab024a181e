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

// How long `bytes` take on the line, in seconds.
inline constexpr std::chrono::duration<double> LineTime(const LineSettings& line, std::size_t bytes) {
  return std::chrono::duration<double>(static_cast<double>(bytes) * BitsPerByte / line.baud);
}

}  // namespace qvr
