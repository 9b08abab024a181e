#pragma once

#include <optional>
#include <string>

#include "ports/PortInfo.h"

namespace qvr::run {

// "0403:6001", or nothing for a port that is no USB adapter's: as the port
// list, the receipts and the record name an adapter.
std::string UsbIdText(const std::optional<UsbId>& id);

// "0403:6001 FT5XK2QA": the USB adapter and its serial number, as the record
// keeps it; empty for a port that is no USB adapter's.
std::string AdapterText(const std::optional<PortDescription>& adapter);

}  // namespace qvr::run
