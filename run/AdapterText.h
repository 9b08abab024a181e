#pragma once

#include <optional>
#include <string>

#include "ports/PortInfo.h"

namespace qvr::run {

// "0403:6001", or nothing for a port that is no USB adapter's: as the port
// list, the receipts and the record name an adapter.
std::string UsbIdText(const std::optional<UsbId>& id);

}  // namespace qvr::run
