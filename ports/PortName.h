#pragma once

#include <string>

#include "ports/NetworkAddress.h"

namespace qvr {

enum class PortKind {
  Serial,   // a serial port of this PC
  RawTcp,   // tcp://, socket://: a server that already runs the line
  Rfc2217,  // rfc2217://: a Telnet server that sets the line up on request
};

// A port name resolved once into what it stands for; the backends take this
// and never look at the name or the environment again.
struct PortAddress {
  std::string name;  // as the user gave it: "COM1", "/dev/ttyUSB0", "tcp://lab-box:7001"
  PortKind kind = PortKind::Serial;
  std::string device;     // Serial: the device, every symlink resolved, so it has one lock whatever its name
  NetworkAddress server;  // RawTcp, Rfc2217
  // How messages name the port: "COM1 (/dev/ttyUSB0)" when the name stands
  // for another, else the name.
  std::string description;
};

// What a port name stands for before anything is opened. "COM1".."COMn"
// name the PC's serial ports: on Linux COMn is /dev/ttyS(n-1) unless the
// environment variable QVR_COMn names another device or a network port
// (QVR_COM1=/dev/ttyUSB0); on Windows COMn is the port itself. Any other name
// is a device path, a network port or a USB adapter and stands for itself.
std::string DeviceForPort(const std::string& name);

// "usb:SERIAL" names the USB serial adapter whose serial number is SERIAL,
// whichever socket it is plugged into, so that a station's slot keeps its fixture.
inline constexpr char UsbAdapterPrefix[] = "usb:";
bool NamesUsbAdapter(const std::string& name);

// Resolves `name`; throws PortError naming it when it is a malformed network
// port, or a USB adapter that is not plugged in.
PortAddress ResolvePort(const std::string& name);

}  // namespace qvr
