/*
 * Formats a USB adapter's vendor and product ids, and its serial number, as text.
 */
#include "run/AdapterText.h"

#include <array>
#include <cstdio>

namespace qvr::run {

std::string UsbIdText(const std::optional<UsbId>& id) {
  if (!id) return "";
  // Nine characters and the terminator, as in "0403:6001".
  std::array<char, 10> text{};
  std::snprintf(text.data(), text.size(), "%04x:%04x", id->vendor, id->product);
  return text.data();
}

std::string AdapterText(const std::optional<PortDescription>& adapter) {
  if (!adapter || !adapter->usbId) return "";
  // The serial number follows after one space, and only when it is not empty.
  return UsbIdText(adapter->usbId) + (adapter->serialNumber.empty() ? "" : " " + adapter->serialNumber);
}

}  // namespace qvr::run
