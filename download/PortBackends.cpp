#include "NetworkAddress.h"
#include "NetworkPorts.h"
#include "PortBackend.h"
#include "PortNames.h"
#include "SerialPort.h"

namespace qvr {

std::unique_ptr<PortBackend> OpenPortBackend(const std::string& portName, std::string& error) {
  // COMn may stand for a network port through QVR_COMn, so the mapped name decides.
  const std::string device = DeviceForPort(portName);
  if (!NamesNetworkPort(device)) return OpenSerialPort(portName, error);
  const std::optional<NetworkAddress> address = ParseNetworkAddress(device, error);
  if (!address) {
    if (device != portName) error = portName + " (" + error + ")";
    return nullptr;
  }
  if (address->protocol == NetworkProtocol::Rfc2217) return OpenRfc2217Port(portName, *address, error);
  return OpenTcpPort(portName, *address, error);
}

}  // namespace qvr
