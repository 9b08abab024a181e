#pragma once

#include <QtGlobal>
#include <optional>
#include <string>

#include "images/LoadHexFile.h"
#include "images/SerialNumber.h"

namespace qvr::run {

// Whether a board's serial number fits where it goes: clear of the program's
// own data, and within what its format holds.

// The line that refuses a serial number over the program's own data; nothing
// when the file leaves the place free.
std::optional<std::string> SerialOverlapFault(const SerialPlace& place, const LoadReport& program);

// "The next serial number, 65536, does not fit le16 (at most 65535)".
std::string TooLargeText(qint64 next, const SerialPlace& place);

// "7FF0-7FF3": the addresses the number takes.
std::string PlaceRange(const SerialPlace& place);

}  // namespace qvr::run
