/*
 * Lists this machine's serial ports through QSerialPortInfo as PortDescriptions, with texts
 * trimmed, and looks ports up in such a list. One lookup finds a port by USB serial number; the
 * other finds the port whose device is a resolved serial address's device. Each lookup scans the
 * list and returns the first match.
 */
#include "ports/PortInfo.h"

#include <QSerialPortInfo>

namespace qvr {

namespace {

// The name a port is opened by: its device path on Linux, "COM3" on Windows.
QString DeviceName(const QSerialPortInfo& info) {
#ifdef _WIN32
  return info.portName();
#else
  return info.systemLocation();
#endif
}

}  // namespace

std::vector<PortDescription> AvailablePorts() {
  std::vector<PortDescription> ports;
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
    PortDescription port{.device = DeviceName(info).toStdString(),
                         .description = info.description().trimmed().toStdString(),
                         .manufacturer = info.manufacturer().trimmed().toStdString(),
                         .serialNumber = info.serialNumber().trimmed().toStdString()};
    // usbId stays empty unless both numbers are known.
    if (info.hasVendorIdentifier() && info.hasProductIdentifier()) {
      port.usbId = UsbId{info.vendorIdentifier(), info.productIdentifier()};
    }
    ports.push_back(std::move(port));
  }
  return ports;
}

std::optional<std::string> DeviceWithSerialNumber(const std::vector<PortDescription>& ports,
                                                  const std::string& serialNumber) {
  // Ports without a serial number have an empty one, so an empty search would match the first of
  // them.
  if (serialNumber.empty()) return std::nullopt;
  for (const PortDescription& port : ports) {
    if (port.serialNumber == serialNumber) return port.device;
  }
  return std::nullopt;
}

std::optional<PortDescription> DescribeSerialPort(const PortAddress& port) {
  // Network ports and addresses that already have a fault are not looked up.
  if (port.kind != PortKind::Serial || !port.fault.empty()) return std::nullopt;
  for (PortDescription& listed : AvailablePorts()) {
    // This is an exact string comparison against the listed name, so a device listed under another
    // path does not match.
    if (listed.device == port.device) return std::move(listed);
  }
  return std::nullopt;
}

}  // namespace qvr
