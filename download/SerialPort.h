#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PortBackend.h"

namespace qvr {

// Opens a local serial port ("COMn" or a device path) at 9600 baud, 8N1, no
// flow control, DTR and RTS held inactive, for this process alone.
std::unique_ptr<PortBackend> OpenSerialPort(const std::string& portName, std::string& error);

struct PortDescription {
  std::string device;
  std::string description;
};

// The serial ports this machine has.
std::vector<PortDescription> AvailablePorts();

// The USB adapter behind a port, for the receipt of a download.
struct UsbAdapter {
  std::string vendorProduct;  // "0403:6001"
  std::string serialNumber;   // empty when the adapter has none
};

// The USB adapter that `portName` ("COMn" or a device path, links followed)
// is on; nothing for a port that is not a USB adapter's.
std::optional<UsbAdapter> UsbAdapterOf(const std::string& portName);

}  // namespace qvr
