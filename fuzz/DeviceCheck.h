#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qvr::fuzz {

// Programs a device that plays the script decoded from `input` (see
// DecodeDeviceScript) through a real pseudo-terminal, and returns every
// promise of the programming sequence that the run breaks; empty when all
// hold. Needs a QCoreApplication.
std::vector<std::string> CheckDeviceSession(std::span<const std::uint8_t> input);

}  // namespace qvr::fuzz
