#pragma once

#include <cstdint>
#include <cstdio>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "sim/Protocol.h"

// Intel HEX data records, built the way the host must build them.
namespace qvr::sim {

using Bytes = std::vector<std::uint8_t>;

inline std::string HexByte(unsigned value) {
  char text[3];
  std::snprintf(text, sizeof text, "%02X", value & 0xFF);
  return text;
}

// A record with the given header fields and data, and the right checksum.
inline std::string EncodeRecord(unsigned length, unsigned address, unsigned type, const Bytes& data) {
  unsigned sum = length + (address >> 8) + (address & 0xFF) + type;
  std::string text = ":" + HexByte(length) + HexByte(address >> 8) + HexByte(address) + HexByte(type);
  for (const std::uint8_t byte : data) {
    text += HexByte(byte);
    sum += byte;
  }
  return text + HexByte(0x100 - (sum & 0xFF)) + "\r";
}

inline Bytes BlockData(unsigned seed) {
  Bytes data(protocol::RecordDataSize);
  std::iota(data.begin(), data.end(), static_cast<std::uint8_t>(seed));
  return data;
}

inline std::string DataRecord(unsigned address) {
  return EncodeRecord(0x80, address, 0, BlockData(address >> 7));
}

inline Bytes AsBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

inline const std::string EndRecordLine = std::string(protocol::EndRecord) + "\r\n";

}  // namespace qvr::sim
