#pragma once

#include <cstdio>
#include <string>

namespace qvr::sim {

// "0x0A" style text for log and violation messages.
inline std::string HexText(unsigned value, int digits = 2) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

}  // namespace qvr::sim
