/*
 * Finds the 128-byte blocks of a program image that are all FF, which the download skips, and
 * counts the others, one data record each.
 */
#include "download/ProgramRecords.h"

#include <algorithm>

#include "download/Wire.h"

namespace qvr {

bool IsBlankBlock(const Image& image, std::size_t offset) {
  const auto block = image.begin() + static_cast<std::ptrdiff_t>(offset);
  return std::all_of(block, block + BlockSize, [](std::uint8_t b) { return b == 0xFF; });
}

// This count is the step count TransferProgram announces for the Records phase.
std::size_t CountDataRecords(const Image& image) {
  std::size_t count = 0;
  for (std::size_t offset = 0; offset < ImageSize; offset += BlockSize) {
    if (!IsBlankBlock(image, offset)) ++count;
  }
  return count;
}

}  // namespace qvr
