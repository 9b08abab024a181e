#pragma once

#include <cstddef>

#include "images/Images.h"

namespace qvr::bench {

// A random kernel and a program whose first `records` blocks hold random
// data (never a blank block) and the rest is blank, so exactly `records`
// data records go out. The same seed every time, so runs compare.
Images RandomImages(std::size_t records);

}  // namespace qvr::bench
