#pragma once

#include <QtGlobal>
#include <optional>
#include <ostream>
#include <string>

#include "cli/Options.h"
#include "images/LoadHexFile.h"
#include "images/SerialNumber.h"

namespace qvr::cli {

// The line that refuses a serial number over the program's own data; nothing
// when the file leaves the place free.
std::optional<std::string> SerialOverlapFault(const SerialPlace& place, const LoadReport& program);

// "The next serial number, 65536, does not fit le16 (at most 65535)".
std::string TooLargeText(qint64 next, const SerialPlace& place);

// --check with --serial: where the number goes, which record carries it, and
// the number the next board gets (from --record when given). Returns the
// exit status.
int CheckSerial(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace qvr::cli
