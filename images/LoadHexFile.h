#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "images/Image.h"

namespace qvr {

enum class LoadResult : std::uint8_t {
  Loaded = 0,
  CannotOpen = 1,
  AddressOutOfRange = 2,
  ChecksumError = 3,
};

struct AddressRange {
  std::uint16_t first;
  std::uint16_t last;

  bool operator==(const AddressRange&) const = default;
};

// What a load found: the data it stored, or where and why it stopped.
struct LoadReport {
  std::size_t dataBytes = 0;
  std::vector<AddressRange> ranges;  // ascending, merged, in file addresses

  // Set when the load failed.
  unsigned record = 0;                   // 1-based count of records started
  unsigned line = 0;                     // line on which that record starts
  std::optional<std::uint16_t> address;  // of the offending byte or record
  std::string reason;
};

// Fills `image` with 0xFF, then stores the data bytes of the Motorola
// S-record file `fileName` (S0, S1, S5, S9), with address `base` at index 0.
// Returns the verdict; `report`, when given, says more.
LoadResult LoadHexFile(const std::string& fileName, Image& image, std::uint16_t base,
                       LoadReport* report = nullptr);

}  // namespace qvr
