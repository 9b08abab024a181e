/*
 * Maps the port names a user types to device paths. ComPortNumber picks out the n of COMn.
 * DeviceForPort turns that into QVR_COMn's value or /dev/ttyS(n-1) off Windows, and DescribePort
 * shows both when they differ.
 */
#include "PortNames.h"

#include <cctype>
#include <cstdlib>

namespace qvr {

namespace {

// The n of "COMn", or 0 when the name is not of that form.
int ComPortNumber(const std::string& name) {
  // COM3 gives 3 and so /dev/ttyS2, unless QVR_COM3 is set. COM0 gives 0, so it is used as it
  // stands, like any other name.
  if (name.size() < 4 || name.size() > 6 || name.compare(0, 3, "COM") != 0) return 0;
  int number = 0;
  for (std::size_t i = 3; i < name.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return 0;
    number = number * 10 + (name[i] - '0');
  }
  return number;
}

}  // namespace

std::string DeviceForPort(const std::string& portName) {
#ifdef _WIN32
  return portName;
#else
  const int number = ComPortNumber(portName);
  if (number == 0) return portName;
  if (const char* mapped = std::getenv(("QVR_" + portName).c_str()); mapped && *mapped) return mapped;
  return "/dev/ttyS" + std::to_string(number - 1);
#endif
}

std::string DescribePort(const std::string& portName) {
  const std::string device = DeviceForPort(portName);
  return device == portName ? portName : portName + " (" + device + ")";
}

}  // namespace qvr
