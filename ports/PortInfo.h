#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ports/PortName.h"

namespace qvr {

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

// The device of the port in `ports` whose USB serial number is `serialNumber`.
std::optional<std::string> DeviceWithSerialNumber(const std::vector<PortDescription>& ports,
                                                  const std::string& serialNumber);

// The system's description of the serial port `port`; nothing for a port the
// system does not list, a USB adapter that is not plugged in, or a network port.
std::optional<PortDescription> DescribeSerialPort(const PortAddress& port);

}  // namespace qvr
