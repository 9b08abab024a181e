#pragma once

#include "images/Images.h"

namespace qvr::test {

// Images as after a good start-up and "Load file": a kernel holding every
// byte value (index * 7), and a blank program (all FF) for the test to fill.
Images LoadedImages();

}  // namespace qvr::test
