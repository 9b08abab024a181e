#pragma once

#include <cstddef>

#include "images/Image.h"

namespace qvr {

// True when the 128-byte block at `offset` is all FF: it is not sent.
bool IsBlankBlock(const Image& image, std::size_t offset);
// The data records a download of `image` sends.
std::size_t CountDataRecords(const Image& image);

}  // namespace qvr
