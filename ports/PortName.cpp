#include "ports/PortName.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "ports/PortError.h"

namespace qvr {

namespace {

#ifndef _WIN32
// The n of "COMn", or 0 when the name is not of that form.
int ComPortNumber(const std::string& name) {
  if (name.size() < 4 || name.size() > 6 || name.compare(0, 3, "COM") != 0) return 0;
  int number = 0;
  for (std::size_t i = 3; i < name.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return 0;
    number = number * 10 + (name[i] - '0');
  }
  return number;
}
#endif

// One device has many names (/dev/serial/by-id/... and /dev/ttyUSB0, a
// symlink and the pty it points to); it is opened and locked by its own.
// Windows names a port by one name only.
std::string ResolvedDevice(const std::string& path) {
#ifdef _WIN32
  return path;
#else
  std::error_code error;
  const std::filesystem::path resolved = std::filesystem::canonical(path, error);
  return error ? path : resolved.string();
#endif
}

}  // namespace

std::string DeviceForPort(const std::string& name) {
#ifdef _WIN32
  return name;
#else
  const int number = ComPortNumber(name);
  if (number == 0) return name;
  if (const char* mapped = std::getenv(("QVR_" + name).c_str()); mapped && *mapped) return mapped;
  return "/dev/ttyS" + std::to_string(number - 1);
#endif
}

PortAddress ResolvePort(const std::string& name) {
  const std::string device = DeviceForPort(name);
  PortAddress port{.name = name, .description = device == name ? name : name + " (" + device + ")"};
  if (!NamesNetworkPort(device)) {
    port.device = ResolvedDevice(device);
    return port;
  }
  std::string error;
  const std::optional<NetworkAddress> server = ParseNetworkAddress(device, error);
  if (!server) throw PortError(device == name ? error : name + " (" + error + ")");
  port.kind = server->protocol == NetworkProtocol::Rfc2217 ? PortKind::Rfc2217 : PortKind::RawTcp;
  port.server = *server;
  return port;
}

}  // namespace qvr
