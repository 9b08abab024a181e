/*
 * Checks port names against one grammar and resolves them into PortAddresses. ParsePortName tries
 * the forms in order: empty, usb:, network, COMn, then absolute path. DeviceForPort maps COMn to a
 * device, on Linux through the environment. ResolvePorts then finds the server of a network port,
 * finds the current device of a USB adapter in a port list read once, or resolves symlinks.
 * Problems never throw; they land in the address's fault, so each input still yields one address.
 */
#include "ports/PortName.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "ports/PortInfo.h"

namespace qvr {

namespace {

constexpr char PortForms[] =
    "use a device path (/dev/ttyUSB0), COM1..COM256, tcp://HOST:PORT, rfc2217://HOST:PORT or usb:SERIAL (the "
    "serial number of a USB adapter, as qvr-program --list-ports shows it)";

bool IsDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(),
                                      [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// "COM" in any case, then digits: a name of the PC's serial ports, right or wrong.
bool LooksLikeComPort(std::string_view text) {
  // "COM" plus at least one digit needs four characters.
  if (text.size() < 4) return false;
  const std::string_view prefix = text.substr(0, 3);
  // Only the text's character is uppercased; the literal is already uppercase, so "com3" and
  // "Com3" both match.
  const bool com = std::equal(prefix.begin(), prefix.end(), "COM", [](char a, char b) {
    return std::toupper(static_cast<unsigned char>(a)) == b;
  });
  return com && IsDigits(text.substr(3));
}

// The n of a name that looks like COMn; 0 when it is out of range.
int ComNumberOf(std::string_view text) {
  std::string_view digits = text.substr(3);
  // Leading zeros are stripped. For "COM000", find_first_not_of gives npos, min clamps it to the
  // size, and digits ends up empty.
  digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size()));
  // Four or more digits exceed 256 anyway, and this keeps stoi from overflowing on a long run of
  // digits.
  if (digits.empty() || digits.size() > 3) return 0;
  const int number = std::stoi(std::string(digits));
  // "COM300" gives 300, which is above LargestComPort, so the result is 0.
  return number <= LargestComPort ? number : 0;
}

std::optional<std::string> ParseComPortName(const std::string& text, std::string& error) {
  const int number = ComNumberOf(text);
  if (number == 0) {
    error = "\"" + text + "\" is not a port: the PC's serial ports are COM1 to COM" +
            std::to_string(LargestComPort);
    return std::nullopt;
  }
  // Only reached for names that passed LooksLikeComPort, so text[3] exists. "COM03" gives 3, and
  // the error suggests "COM3".
  if (text[3] == '0') {
    error = "\"" + text + "\" is not a port: write " + ComPortName(number);
    return std::nullopt;
  }
  // Normalises the case: "com3" becomes "COM3".
  return ComPortName(number);
}

// One device has many names (/dev/serial/by-id/... and /dev/ttyUSB0, a
// symlink and the pty it points to); it is opened and locked by its own.
// Windows names a port by one name only.
std::string ResolvedDevice(const std::string& path) {
#ifdef _WIN32
  return path;
#else
  std::error_code error;
  // A path that cannot be resolved, such as a missing device, is kept as given, so opening it
  // reports the error.
  const std::filesystem::path resolved = std::filesystem::canonical(path, error);
  return error ? path : resolved.string();
#endif
}

PortKind KindOf(const std::string& device) {
  const std::optional<NetworkProtocol> protocol = NetworkProtocolOf(device);
  // Anything that is not a network port counts as Serial, usb: names included.
  if (!protocol) return PortKind::Serial;
  return *protocol == NetworkProtocol::Rfc2217 ? PortKind::Rfc2217 : PortKind::RawTcp;
}

// The device the adapter is on now; it moves when the adapter is plugged into another socket.
void FindUsbAdapter(const std::string& device, const std::vector<PortDescription>& ports, PortAddress& port) {
  // sizeof counts the terminator, hence the -1: "usb:ABC" gives "ABC".
  const std::string serial = device.substr(sizeof UsbAdapterPrefix - 1);
  const std::optional<std::string> found = DeviceWithSerialNumber(ports, serial);
  if (!found) {
    port.fault = device + ": no USB serial adapter with serial number '" + serial +
                 "' is plugged in: plug it in, or see qvr-program --list-ports for the serial numbers of "
                 "those that are";
    return;
  }
  port.device = ResolvedDevice(*found);
  // For example "usb:ABC (/dev/ttyUSB0)".
  port.description = port.name + " (" + port.device + ")";
}

void FindServer(const std::string& device, PortAddress& port) {
  std::string error;
  if (const std::optional<NetworkAddress> server = ParseNetworkAddress(device, error)) {
    port.server = *server;
  } else {
    // When the name is the device, the error already names it. A COMn mapped to a network port
    // gets its name in front, as "COM1 (error)".
    port.fault = device == port.name ? error : port.name + " (" + error + ")";
  }
}

}  // namespace

std::string ComPortName(int number) { return "COM" + std::to_string(number); }

std::optional<std::string> ParsePortName(const std::string& text, std::string& error) {
  if (text.empty()) {
    error = std::string("no port: ") + PortForms;
    return std::nullopt;
  }
  if (NamesUsbAdapter(text)) {
    // A bare "usb:" has no serial number after the prefix.
    if (text.size() > sizeof UsbAdapterPrefix - 1) return text;
    error = "usb: needs the serial number of the USB adapter, as qvr-program --list-ports shows it";
    return std::nullopt;
  }
  if (NamesNetworkPort(text)) {
    // ParseNetworkAddress fills in error when it fails.
    if (ParseNetworkAddress(text, error)) return text;
    return std::nullopt;
  }
  if (LooksLikeComPort(text)) return ParseComPortName(text, error);
  // Relative paths are rejected so that they are not taken for a port name of another form.
  if (std::filesystem::path(text).is_absolute()) return text;
  error = "\"" + text + "\" is not a port: " + PortForms;
  return std::nullopt;
}

bool NamesUsbAdapter(const std::string& name) { return name.starts_with(UsbAdapterPrefix); }

std::string DeviceForPort(const std::string& name) {
  if (!LooksLikeComPort(name)) return name;
  std::string error;
  const std::optional<std::string> comName = ParseComPortName(name, error);
  if (!comName) return name;
#ifdef _WIN32
  return *comName;
#else
  // An empty variable counts as unset.
  if (const char* mapped = std::getenv(("QVR_" + *comName).c_str()); mapped && *mapped) return mapped;
  // COMn maps to ttyS(n-1): COM1 becomes /dev/ttyS0.
  return "/dev/ttyS" + std::to_string(ComNumberOf(*comName) - 1);
#endif
}

PortAddress ResolvePort(const std::string& text) { return ResolvePorts({text}).front(); }

// The system's list of ports is read once, and only when a USB adapter is named.
std::vector<PortAddress> ResolvePorts(const std::vector<std::string>& texts) {
  // Stays empty unless some name resolves to a usb: adapter.
  std::optional<std::vector<PortDescription>> plugged;
  std::vector<PortAddress> ports;
  for (const std::string& text : texts) {
    std::string error;
    const std::optional<std::string> name = ParsePortName(text, error);
    if (!name) {
      ports.push_back({.name = text, .kind = KindOf(text), .description = text, .fault = error});
      continue;
    }
    const std::string device = DeviceForPort(*name);
    // The reference stays valid only until the next emplace_back, which happens only in the next
    // iteration.
    PortAddress& port =
        ports.emplace_back(PortAddress{.name = *name,
                                       .kind = KindOf(device),
                                       .description = device == *name ? *name : *name + " (" + device + ")"});
    if (port.OnNetwork()) {
      FindServer(device, port);
    } else if (NamesUsbAdapter(device)) {
      if (!plugged) plugged = AvailablePorts();
      FindUsbAdapter(device, *plugged, port);
    } else {
      port.device = ResolvedDevice(device);
    }
  }
  return ports;
}

}  // namespace qvr
