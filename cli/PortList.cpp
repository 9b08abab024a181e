#include "cli/PortList.h"

#include <algorithm>
#include <array>
#include <ostream>

#include "ports/DeviceIdentity.h"
#include "ports/PortName.h"
#include "run/AdapterText.h"

namespace qvr::cli {

namespace {

constexpr std::array ComNames{"COM1", "COM2", "COM3", "COM4"};

void AddComName(std::vector<ListedPort>& ports, const std::string& comName) {
  const std::string device = DeviceForPort(comName);
  // A COMn that QVR_COMn points at a serial device server: the server is its port.
  if (NamesNetworkPort(device)) {
    ports.push_back(
        {.port = {.device = device, .description = "port on a serial device server"}, .comNames = {comName}});
    return;
  }
  const auto identity = SerialDeviceIdentity(device);
  if (!identity) return;
  const auto same = std::ranges::find_if(
      ports, [&](const ListedPort& listed) { return SerialDeviceIdentity(listed.port.device) == identity; });
  if (same != ports.end()) {
    same->comNames.push_back(comName);
  } else {
    ports.push_back({.port = {.device = device}, .comNames = {comName}});
  }
}

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ",") + name;
  return text;
}

using Row = std::array<std::string, 6>;
using Widths = std::array<std::size_t, 6>;

Row RowOf(const ListedPort& listed) {
  const PortDescription& port = listed.port;
  return {port.device,       Joined(listed.comNames),    port.description,
          port.manufacturer, run::UsbIdText(port.usbId), port.serialNumber};
}

void PrintRow(const Row& row, const Widths& widths, std::ostream& out) {
  std::string line;
  for (std::size_t column = 0; column < row.size(); ++column) {
    line += row[column];
    if (column + 1 < row.size()) line += std::string(widths[column] - row[column].size() + 2, ' ');
  }
  out << line.substr(0, line.find_last_not_of(' ') + 1) << '\n';
}

}  // namespace

std::vector<ListedPort> ListedPorts() {
  std::vector<ListedPort> ports;
  for (PortDescription& port : AvailablePorts()) ports.push_back({.port = std::move(port)});
  for (const char* comName : ComNames) AddComName(ports, comName);
  return ports;
}

void PrintPortTable(const std::vector<ListedPort>& ports, std::ostream& out) {
  if (ports.empty()) {
    out << "No serial ports found.\n";
    return;
  }
  std::vector<Row> rows{{"PORT", "COM", "DESCRIPTION", "MANUFACTURER", "USB ID", "SERIAL"}};
  for (const ListedPort& listed : ports) rows.push_back(RowOf(listed));
  Widths widths{};
  for (const Row& row : rows) {
    for (std::size_t column = 0; column < row.size(); ++column) {
      widths[column] = std::max(widths[column], row[column].size());
    }
  }
  for (const Row& row : rows) PrintRow(row, widths, out);
}

}  // namespace qvr::cli
