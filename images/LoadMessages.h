#pragma once

#include "LoadHexFile.h"
#include "Feedback.h"

namespace qvr {

Message KernelLoadFailedMessage();

// What the user is told when loading a program file ends with `status`
// (not Loaded).
Message LoadFailedMessage(LoadResult status);

}  // namespace qvr
