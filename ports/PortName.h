#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ports/NetworkAddress.h"

namespace qvr {

// The PC's serial ports are COM1 to COM256, as Windows numbers them.
inline constexpr int LargestComPort = 256;

// "COM3" for the PC's serial port 3.
std::string ComPortName(int number);

// The one grammar of port names, for the command line, job files, the window
// and the resolver alike: COM1..COM256 in any case ("com1" is COM1, as
// Windows has it) and without a leading zero, a device path (/dev/ttyUSB0),
// a network port (tcp://HOST:PORT, socket://HOST:PORT, rfc2217://HOST:PORT)
// or a USB adapter (usb:SERIAL). Returns the name as the ports take it
// ("COM1" for "com1"; any other as it is), or nothing with `error` saying
// what is wrong and what to write instead.
std::optional<std::string> ParsePortName(const std::string& text, std::string& error);

enum class PortKind {
  Serial,   // a serial port of this PC
  RawTcp,   // tcp://, socket://: a server that already runs the line
  Rfc2217,  // rfc2217://: a Telnet server that sets the line up on request
};

// A port name resolved once into what it stands for; the backends take this
// and never look at the name or the environment again.
struct PortAddress {
  std::string name;  // as the ports take it: "COM1", "/dev/ttyUSB0", "tcp://lab-box:7001"
  PortKind kind = PortKind::Serial;
  std::string device;     // Serial: the device, every symlink resolved, so it has one lock whatever its name
  NetworkAddress server;  // RawTcp, Rfc2217
  // How messages name the port: "COM1 (/dev/ttyUSB0)" when the name stands
  // for another, else the name.
  std::string description;
  // Why it cannot be opened, naming it: a name of no known form, a malformed
  // network port, a USB adapter that is not plugged in; empty when it can be tried.
  std::string fault;

  bool OnNetwork() const { return kind != PortKind::Serial; }
};

// What a port name stands for before anything is opened. COM1..COM256 name
// the PC's serial ports: on Linux COMn is /dev/ttyS(n-1) unless the
// environment variable QVR_COMn names another device or a network port
// (QVR_COM1=/dev/ttyUSB0); on Windows COMn is the port itself. Any other name
// is a device path, a network port or a USB adapter and stands for itself.
std::string DeviceForPort(const std::string& name);

// "usb:SERIAL" names the USB serial adapter whose serial number is SERIAL,
// whichever socket it is plugged into, so that a station's slot keeps its fixture.
inline constexpr char UsbAdapterPrefix[] = "usb:";
bool NamesUsbAdapter(const std::string& name);

// Resolves `name`: what it stands for now, where a USB adapter is plugged in
// now. Whatever keeps it from being opened is in the address's fault.
PortAddress ResolvePort(const std::string& name);
// Each of `names` resolved as ResolvePort does, the system's list of USB
// adapters read once for all of them.
std::vector<PortAddress> ResolvePorts(const std::vector<std::string>& names);

}  // namespace qvr
