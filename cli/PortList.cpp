/*
 * Collects the serial ports for the port listing and prints them as an aligned table. ListedPorts
 * starts from the ports the system reports and then resolves each fixed COM name to its device: a
 * network port gets its own row, and a local device joins the row with the same device identity or
 * adds a new one. PrintPortTable sizes every column to its widest cell, adds a latency column only
 * when some port reports one, and ends with advice for each adapter timer above 1 ms.
 */
#include "cli/PortList.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <ostream>

#include "ports/DeviceIdentity.h"
#include "ports/PortName.h"
#include "run/AdapterText.h"

namespace qvr::cli {

namespace {

// These four names are looked up on every system, whatever the system calls its own ports.
constexpr std::array ComNames{"COM1", "COM2", "COM3", "COM4"};

void AddComName(std::vector<ListedPort>& ports, const std::string& comName) {
  const std::string device = DeviceForPort(comName);
  // A COMn that QVR_COMn points at a serial device server: the server is its port.
  if (NamesNetworkPort(device)) {
    ports.push_back(
        {.port = {.device = device, .description = "port on a serial device server"}, .comNames = {comName}});
    return;
  }
  // A COM name whose device has no identity is left out of the list.
  const auto identity = SerialDeviceIdentity(device);
  if (!identity) return;
  // Identity is recomputed for each listed row, so a COM name that reaches an already listed
  // device is added to that row's names, and the same name is never added twice.
  const auto same = std::ranges::find_if(
      ports, [&](const ListedPort& listed) { return SerialDeviceIdentity(listed.port.device) == identity; });
  if (same != ports.end()) {
    if (std::ranges::find(same->comNames, comName) == same->comNames.end()) same->comNames.push_back(comName);
  } else {
    ports.push_back(
        {.port = {.device = device}, .comNames = {comName}, .latency = DeviceLatency(device, device)});
  }
}

bool IsComName(const std::string& name) {
  // At least one digit must follow, so "COM12" passes while "COM" and "COMx" do not.
  return name.size() > 3 && name.starts_with("COM") && std::all_of(name.begin() + 3, name.end(), [](char c) {
           return std::isdigit(static_cast<unsigned char>(c));
         });
}

std::string LatencyText(const std::optional<AdapterLatency>& latency) {
  // An unknown latency leaves the cell empty rather than showing a number.
  return latency ? std::to_string(latency->timerMs) + " ms" : "";
}

// What a timer above 1 ms costs, and where to lower it, one line each.
void PrintLatencyAdvice(const std::vector<ListedPort>& ports, std::ostream& out) {
  // A blank line goes before the first advice only; nothing is printed when no timer is above 1
  // ms.
  bool first = true;
  for (const ListedPort& listed : ports) {
    if (!listed.latency || listed.latency->timerMs <= 1) continue;
    out << (first ? "\n" : "") << listed.port.device
        << ": the USB adapter holds each reply of the device for up to " << listed.latency->timerMs
        << " ms (its latency timer), which slows every download. Set the timer to 1 ms: "
        << LowerTimerAdvice(*listed.latency) << ".\n";
    first = false;
  }
}

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  // Names join with a bare comma, for example "COM1,COM3".
  for (const std::string& name : names) text += (text.empty() ? "" : ",") + name;
  return text;
}

using Row = std::vector<std::string>;

Row RowOf(const ListedPort& listed, bool withLatency) {
  const PortDescription& port = listed.port;
  Row row{port.device,       Joined(listed.comNames),    port.description,
          port.manufacturer, run::UsbIdText(port.usbId), port.serialNumber};
  // The extra cell keeps each row as long as the header that got the LATENCY column.
  if (withLatency) row.push_back(LatencyText(listed.latency));
  return row;
}

void PrintRow(const Row& row, const std::vector<std::size_t>& widths, std::ostream& out) {
  std::string line;
  for (std::size_t column = 0; column < row.size(); ++column) {
    line += row[column];
    // The last column gets no padding; a width of 7 with "COM1" adds 5 spaces, the 2 beyond the
    // width being the gap between columns.
    if (column + 1 < row.size()) line += std::string(widths[column] - row[column].size() + 2, ' ');
  }
  // Trailing spaces left by empty cells are cut; a row of empty cells prints as an empty line.
  out << line.substr(0, line.find_last_not_of(' ') + 1) << '\n';
}

}  // namespace

std::vector<ListedPort> ListedPorts() {
  std::vector<ListedPort> ports;
  for (PortDescription& port : AvailablePorts()) {
    // The device name is copied before the port is moved into the list.
    const std::string device = port.device;
    // Windows names its ports COMn: each is its own COM name, COM5 as COM1.
    std::vector<std::string> comNames;
    // Only a system port already named COMn starts with a COM name; other devices get one later
    // only through AddComName.
    if (IsComName(device)) comNames.push_back(device);
    ports.push_back(
        {.port = std::move(port), .comNames = comNames, .latency = DeviceLatency(device, device)});
  }
  // The COM names come after the system's ports so that names for devices already listed join
  // those rows.
  for (const char* comName : ComNames) AddComName(ports, comName);
  return ports;
}

void PrintPortTable(const std::vector<ListedPort>& ports, std::ostream& out) {
  if (ports.empty()) {
    out << "No serial ports found.\n";
    return;
  }
  const bool withLatency =
      std::ranges::any_of(ports, [](const ListedPort& listed) { return listed.latency.has_value(); });
  std::vector<Row> rows{{"PORT", "COM", "DESCRIPTION", "MANUFACTURER", "USB ID", "SERIAL"}};
  if (withLatency) rows.front().push_back("LATENCY");
  for (const ListedPort& listed : ports) rows.push_back(RowOf(listed, withLatency));
  // Widths start at zero and grow to the widest cell, header included, which keeps the padding in
  // PrintRow from going negative.
  std::vector<std::size_t> widths(rows.front().size());
  for (const Row& row : rows) {
    for (std::size_t column = 0; column < row.size(); ++column) {
      widths[column] = std::max(widths[column], row[column].size());
    }
  }
  for (const Row& row : rows) PrintRow(row, widths, out);
  PrintLatencyAdvice(ports, out);
}

}  // namespace qvr::cli
