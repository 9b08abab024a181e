#pragma once

#include <string>

namespace qvr {

// The device behind a port name. "COM1".."COMn" name the PC's serial ports;
// on Linux COMn is /dev/ttyS(n-1) unless the environment variable QVR_COMn
// names another device (QVR_COM1=/dev/ttyUSB0). Any other name is a device
// path and is used as it stands.
std::string DeviceForPort(const std::string& portName);

// "COM1 (/dev/ttyUSB0)" when the name maps to another device, else the name.
std::string DescribePort(const std::string& portName);

}  // namespace qvr
