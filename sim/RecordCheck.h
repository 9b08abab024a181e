#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sim/Protocol.h"

namespace qvr::sim {

// What the device made of one data record line (':' through CR).
struct RecordCheck {
  std::optional<std::uint16_t> address;  // set whenever the address field is readable
  std::array<std::uint8_t, protocol::RecordDataSize> data{};
  std::vector<std::string> problems;  // empty: the record is valid on its own

  bool Valid() const { return problems.empty(); }
};

// Checks everything a single record must satisfy: size, ':', CR, upper-case
// hex, length 0x80, type 00, address on a 0x80 boundary inside the image, and
// the checksum. Ordering across records is the session's business.
RecordCheck CheckDataRecord(std::span<const std::uint8_t> line);

// True for ":00000001FF" CR exactly (the line through its CR; the LF that
// follows is the session's business).
bool IsEndRecord(std::span<const std::uint8_t> line);

}  // namespace qvr::sim
