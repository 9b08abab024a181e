/*
 * Builds images as after a good start-up, with the kernel holding i * 7 at each index and the
 * program all FF.
 */
#include "tests/support/TestImages.h"

namespace qvr::test {

Images LoadedImages() {
  Images images;
  images.KernelImage = std::make_unique<Image>();
  images.ProgramImage = std::make_unique<Image>();
  // The product wraps modulo 256: index 37 gives 259, stored as 3.
  for (std::size_t i = 0; i < ImageSize; ++i) (*images.KernelImage)[i] = static_cast<std::uint8_t>(i * 7);
  images.ProgramImage->fill(0xFF);
  images.KernelLoaded = true;
  images.FileLoaded = true;
  return images;
}

}  // namespace qvr::test
