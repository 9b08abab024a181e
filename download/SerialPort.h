#pragma once

#include <memory>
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

}  // namespace qvr
