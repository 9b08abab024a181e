#include "job/JobRules.h"

#include <QString>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unordered_map>

#include "common/DatabaseUrl.h"
#include "common/FileIdentity.h"
#include "images/SerialNumber.h"
#include "job/LineRules.h"
#include "ports/PortName.h"
#include "ports/Socket.h"

namespace qvr {

namespace {

// The type is looked at first: opening a FIFO would wait for its writer.
std::optional<std::string> UnreadableReason(const std::string& path) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (error) return error.message();
  if (!std::filesystem::is_regular_file(status)) return "it is not a regular file";
  if (!std::ifstream(path, std::ios::binary)) return std::strerror(errno);
  return std::nullopt;
}

std::optional<std::string> FileFault(const std::string& what, const std::string& path) {
  if (path.empty()) return "no " + what + " file is named: choose the " + what + " file (*.a20)";
  if (const auto reason = UnreadableReason(path))
    return "the " + what + " file " + path + " cannot be read: " + *reason;
  return std::nullopt;
}

// A name or a port is one line of text: a line feed in a slot's name would
// put a second line, "PASS" say, on its tile.
std::optional<std::string> ControlFault(const std::string& text, const std::string& what) {
  for (const QChar c : QString::fromStdString(text)) {
    if (c.category() != QChar::Other_Control) continue;
    char code[8];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c.unicode()));
    return what + " holds a control character (" + code + "): write it as one line of printable text";
  }
  return std::nullopt;
}

std::optional<std::string> SlotFault(const JobSlot& slot, std::size_t index) {
  const std::string number = "slot " + std::to_string(index + 1);
  if (slot.name.empty()) return number + " has no name: give each slot one";
  if (const auto fault = ControlFault(slot.name, "the name of " + number)) return fault;
  if (const auto fault = ControlFault(slot.port, "the port of " + number)) return fault;
  if (const auto fault = PortFault(slot.port)) return "slot \"" + slot.name + "\": " + *fault;
  return std::nullopt;
}

// The files of a run are files of their own: a log that is the program
// would take the receipts into the program, and change its digest with each.
std::optional<std::string> SharedFileFault(const Job& job) {
  const std::vector<std::pair<std::string, std::string>> files{
      {"program", job.program},
      {"kernel", job.kernel},
      {"log", job.log},
      {"record", IsDatabaseUrl(job.record) ? "" : job.record}};
  std::vector<std::string> names;
  for (const auto& file : files) names.push_back(file.second);
  const auto shared = SharedFile(names);
  if (!shared) return std::nullopt;
  const auto& [first, second] = *shared;
  return "\"" + files[first].first + "\" and \"" + files[second].first + "\" are one file, " +
         files[second].second + ": give each its own file";
}

// Whose slot a port is, told by what the port stands for: two names of one
// port come to the same key.
class PortOwners {
 public:
  // The slot that had `key` before `slot`, or nothing.
  std::optional<std::size_t> Claim(const std::string& key, std::size_t slot) {
    const auto [owner, fresh] = owners_.emplace(key, slot);
    if (fresh || owner->second == slot) return std::nullopt;
    return owner->second;
  }

 private:
  std::unordered_map<std::string, std::size_t> owners_;
};

// A serial port by its device, every link resolved; a network port by its
// server's host and port number. A port that cannot be resolved yet (an
// adapter not plugged in) by its name.
std::string PortKey(const PortAddress& address) {
  if (!address.fault.empty()) return "name " + address.name;
  if (!address.OnNetwork()) return "device " + address.device;
  return "server " + QString::fromStdString(address.server.host).toLower().toStdString() + " " +
         std::to_string(address.server.port);
}

std::string TwiceText(const Job& job, std::size_t first, std::size_t second) {
  return "slots \"" + job.slots[first].name + "\" and \"" + job.slots[second].name +
         "\" have the same port " + job.slots[second].port + ": one port serves one slot";
}

// Network ports with one port number may name one server by two names
// (localhost and 127.0.0.1): only those hosts are looked up, each once.
std::optional<std::string> OneServerTwice(const Job& job, const std::vector<PortAddress>& addresses) {
  std::unordered_map<std::uint16_t, std::vector<std::size_t>> byNumber;
  for (std::size_t slot = 0; slot < addresses.size(); ++slot) {
    if (addresses[slot].OnNetwork() && addresses[slot].fault.empty())
      byNumber[addresses[slot].server.port].push_back(slot);
  }
  std::optional<std::pair<std::size_t, std::size_t>> found;
  for (const auto& [number, slots] : byNumber) {
    if (slots.size() < 2) continue;
    PortOwners owners;
    for (const std::size_t slot : slots) {
      for (const std::string& endpoint : ServerEndpoints(addresses[slot])) {
        const auto owner = owners.Claim(endpoint, slot);
        if (owner && (!found || slot < found->second)) found = std::pair{*owner, slot};
      }
    }
  }
  if (!found) return std::nullopt;
  return TwiceText(job, found->first, found->second);
}

// Two slots of one name, or two names of one port (com1 and COM1, a link in
// /dev/serial/by-id and its device, localhost and 127.0.0.1): each port is
// resolved once, and a slot is compared with those before it at once.
std::optional<std::string> TwiceFault(const Job& job) {
  std::unordered_map<std::string, std::size_t> names;
  std::vector<std::string> ports;
  for (const JobSlot& slot : job.slots) {
    if (!names.emplace(slot.name, ports.size()).second)
      return "two slots are named \"" + slot.name + "\": give each slot a name of its own";
    ports.push_back(slot.port);
  }
  const std::vector<PortAddress> addresses = ResolvePorts(ports);
  PortOwners owners;
  for (std::size_t slot = 0; slot < addresses.size(); ++slot) {
    if (const auto owner = owners.Claim(PortKey(addresses[slot]), slot)) return TwiceText(job, *owner, slot);
  }
  return OneServerTwice(job, addresses);
}

// Serial numbers need a record to keep their series in.
std::optional<std::string> RecordFault(const Job& job) {
  if (job.record.empty()) {
    for (const auto& [key, set] :
         {std::pair{"serial", !job.serial.empty()}, std::pair{"station", !job.station.empty()}})
      if (set)
        return "\"" + std::string(key) + "\" needs \"record\": name the record that keeps the line's boards";
    return std::nullopt;
  }
  if (const auto fault = ControlFault(job.station, "\"station\"")) return fault;
  if (job.serial.empty()) return std::nullopt;
  std::string error;
  const auto place = ParseSerialPlace(job.serial, error);
  if (!place) return "\"serial\": " + error;
  if (const auto fault = SerialStartFault(job.serialStart, *place))
    return "\"serial_start\" needs " + *fault + ", got " + std::to_string(job.serialStart);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> PortFault(const std::string& port) {
  std::string error;
  if (ParsePortName(port, error)) return std::nullopt;
  return error;
}

std::optional<std::string> JobFault(const Job& job) {
  if (job.name.empty()) return "the job has no name: give it one, the tiles' window shows it";
  if (const auto fault = ControlFault(job.name, "the job's name")) return fault;
  if (const auto fault = FileFault("program", job.program)) return fault;
  if (const auto fault = FileFault("kernel", job.kernel)) return fault;
  if (job.log.empty()) return "no log is named: name the file that keeps a receipt of every board";
  if (const auto fault = SharedFileFault(job)) return fault;
  if (job.slots.empty()) return "the job has no slots: give it one slot for each fixture";
  for (std::size_t i = 0; i < job.slots.size(); ++i) {
    if (const auto fault = SlotFault(job.slots[i], i)) return fault;
  }
  if (const auto fault = TwiceFault(job)) return fault;
  if (const auto fault = LineFault(job)) return fault;
  return RecordFault(job);
}

}  // namespace qvr
