#pragma once

#include <string>

#include "download/Downloader.h"
#include "download/Feedback.h"

namespace qvr {

Message ResetMessage();

// The message that ends a press of "Program" with `result` (none for Interrupted).
Message ResultMessage(ProgramResult result);

Message PortErrorMessage(const std::string& reason);

// "Programming error", and which byte came unasked where (Downloader::UnexpectedByte).
Message OutOfStepMessage(const std::string& unexpectedByte);

}  // namespace qvr
