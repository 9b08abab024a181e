#pragma once

#include <array>
#include <cstdint>

namespace qvr {

inline constexpr std::size_t ImageSize = 0x8000;
inline constexpr std::uint16_t KernelBase = 0xF780;
inline constexpr std::size_t KernelSize = 0x400;
inline constexpr char KernelFileName[] = "Velkor.a20";

// One 32 KiB memory image; bytes that no record sets read 0xFF after a load.
using Image = std::array<std::uint8_t, ImageSize>;

}  // namespace qvr
