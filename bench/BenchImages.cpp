/*
 * Builds the benchmark's images from a generator with a fixed seed. The kernel is fully random.
 * The program image starts as all 0xFF, and its first records × BlockSize bytes are then
 * overwritten with random bytes. Both images are marked loaded.
 */
#include "bench/BenchImages.h"

#include <random>

#include "download/ProgramRecords.h"
#include "download/Wire.h"

namespace qvr::bench {

Images RandomImages(std::size_t records) {
  std::mt19937 random(42);
  Images images;
  images.KernelImage = std::make_unique<Image>();
  images.ProgramImage = std::make_unique<Image>();
  for (auto& byte : *images.KernelImage) byte = static_cast<std::uint8_t>(random());
  images.ProgramImage->fill(0xFF);
  // No byte is 0xFF, so none of these blocks is blank.
  const auto end = images.ProgramImage->begin() + static_cast<std::ptrdiff_t>(records * BlockSize);
  for (auto byte = images.ProgramImage->begin(); byte != end; ++byte) {
    *byte = static_cast<std::uint8_t>(random() % 0xFF);
  }
  images.FileLoaded = true;
  images.KernelLoaded = true;
  return images;
}

}  // namespace qvr::bench
