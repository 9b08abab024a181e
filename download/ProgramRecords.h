#pragma once

#include <cstddef>

#include "Image.h"

namespace qvr {

// The program goes to the device as one Intel HEX data record per 128-byte
// block that is not blank (all 0xFF), then an end record.
inline constexpr std::size_t BlockSize = 0x80;
inline constexpr std::size_t DataRecordLength = 1 + 2 * (1 + 2 + 1 + BlockSize + 1) + 1;  // ':' ... CR
inline constexpr char EndRecord[] = ":00000001FF\r\n";
inline constexpr std::size_t EndRecordLength = sizeof(EndRecord) - 1;

bool IsBlankBlock(const Image& image, std::size_t offset);
std::size_t CountDataRecords(const Image& image);

}  // namespace qvr
