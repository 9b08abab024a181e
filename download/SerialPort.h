#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PortBackend.h"

namespace qvr {

// Opens a local serial port ("COMn" or a device path) at 9600 baud, 8N1, no
// flow control, DTR and RTS held inactive, for this process alone.
std::unique_ptr<PortBackend> OpenSerialPort(const std::string& portName, std::string& error);

// A USB device's vendor and product numbers.
struct UsbId {
  std::uint16_t vendor = 0;
  std::uint16_t product = 0;
};

// A serial port as the system describes it; a text it does not give is empty.
struct PortDescription {
  std::string device;
  std::string description;
  std::string manufacturer;
  std::string serialNumber;
  std::optional<UsbId> usbId;
};

// The serial ports this machine has.
std::vector<PortDescription> AvailablePorts();

// The system's description of the port `portName` ("COMn" or a device
// path, links followed); nothing for a port the system does not list.
std::optional<PortDescription> DescribeSerialPort(const std::string& portName);

}  // namespace qvr
