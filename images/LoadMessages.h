#pragma once

#include "images/LoadHexFile.h"
#include "images/Message.h"

namespace qvr {

Message KernelLoadFailedMessage();

// What the user is told when loading a program file ends with `status`
// (not Loaded).
Message LoadFailedMessage(LoadResult status);

}  // namespace qvr
