#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qvr::fuzz {

// Loads `input` as a program file, once into the program window (base 0) and
// once into the kernel window (base F780), and returns every promise of the
// loader that the result breaks; empty when all hold.
std::vector<std::string> CheckLoadHexFile(std::span<const std::uint8_t> input);

}  // namespace qvr::fuzz
