#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qvr {

// Hex text as the device and the files use it: "0"-"9" and upper-case "A"-"F"
// when written; either case accepted when read.
inline constexpr char HexDigitCharacter(std::uint8_t nibble) {
  return static_cast<char>(nibble < 10 ? '0' + nibble : 'A' + nibble - 10);
}

inline constexpr std::optional<std::uint8_t> HexDigitValue(std::uint8_t c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
  return std::nullopt;
}

// `value` as `digits` upper-case hex digits, high digit first.
inline std::string HexText(unsigned value, int digits) {
  std::string text(static_cast<std::size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, value >>= 4) {
    text[static_cast<std::size_t>(i)] = HexDigitCharacter(static_cast<std::uint8_t>(value & 0xF));
  }
  return text;
}

}  // namespace qvr
