#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <vector>

#include "ports/PortHolder.h"

namespace qvr {

namespace {

// "LCK..ttyUSB0" for /dev/ttyUSB0, "LCK..pts_3" for /dev/pts/3: the name
// serial programs (Qt's serial port among them) give a device's lock file.
std::string LockFileName(const std::string& device) {
  std::string name = device.starts_with("/dev/") ? device.substr(5) : device;
  std::replace(name.begin(), name.end(), '/', '_');
  return "LCK.." + name;
}

// The places where serial programs keep lock files, in the order they look.
std::vector<std::string> LockDirectories() {
  std::vector<std::string> directories{"/var/lock",       "/run/lock", "/etc/locks", "/var/spool/locks",
                                       "/var/spool/uucp", "/tmp",      "/var/tmp"};
  if (const char* temp = std::getenv("TMPDIR"); temp && *temp) directories.emplace_back(temp);
  return directories;
}

bool IsRunning(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

std::string ProcessName(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(in, name);
  return name;
}

// A lock file starts with the holder's process id, in text.
std::optional<pid_t> LockFileHolder(const std::string& device) {
  for (const std::string& directory : LockDirectories()) {
    std::ifstream in(directory + "/" + LockFileName(device));
    pid_t pid = 0;
    if (in >> pid && pid > 0 && pid != ::getpid() && IsRunning(pid)) return pid;
  }
  return std::nullopt;
}

std::optional<pid_t> ProcessId(const std::filesystem::path& procEntry) {
  const std::string name = procEntry.filename().string();
  if (name.empty() ||
      !std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isdigit(c); })) {
    return std::nullopt;
  }
  return static_cast<pid_t>(std::stol(name));
}

bool HasOpen(const std::filesystem::path& process, dev_t device) {
  std::error_code error;
  for (std::filesystem::directory_iterator fd(process / "fd", error), end; !error && fd != end;
       fd.increment(error)) {
    struct stat file {};
    if (::stat(fd->path().c_str(), &file) == 0 && S_ISCHR(file.st_mode) && file.st_rdev == device)
      return true;
  }
  return false;
}

// The process holding a whole-file lock (flock) on the device node, from the
// kernel's table of locks, where a file is "major:minor:inode" of its file system.
std::optional<pid_t> FlockHolder(const struct stat& node) {
  std::ostringstream file;
  file << std::hex << std::setfill('0') << std::setw(2) << major(node.st_dev) << ':' << std::setw(2)
       << minor(node.st_dev) << ':' << std::dec << node.st_ino;
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    std::istringstream fields(line);
    std::string number, type, strength, access, lockedFile;
    pid_t pid = 0;
    if (fields >> number >> type >> strength >> access >> pid >> lockedFile && type == "FLOCK" &&
        lockedFile == file.str() && pid != ::getpid()) {
      return pid;
    }
  }
  return std::nullopt;
}

// Another process with the device open, for a holder that keeps no lock of
// any kind. Only the processes this user may look into are seen.
std::optional<pid_t> ProcessWithDeviceOpen(dev_t device) {
  std::error_code error;
  for (std::filesystem::directory_iterator entry("/proc", error), end; !error && entry != end;
       entry.increment(error)) {
    const auto pid = ProcessId(entry->path());
    if (pid && *pid != ::getpid() && HasOpen(entry->path(), device)) return pid;
  }
  return std::nullopt;
}

}  // namespace

std::optional<PortHolder> FindPortHolder(const std::string& device) {
  auto pid = LockFileHolder(device);
  struct stat node {};
  const bool isDevice = ::stat(device.c_str(), &node) == 0 && S_ISCHR(node.st_mode);
  if (!pid && isDevice) pid = FlockHolder(node);
  if (!pid && isDevice) pid = ProcessWithDeviceOpen(node.st_rdev);
  if (!pid) return std::nullopt;
  return PortHolder{*pid, ProcessName(*pid)};
}

std::string PortInUseMessage(const std::string& port, const std::string& device) {
  const auto holder = FindPortHolder(device);
  if (!holder) return port + " is in use";
  return port + " is in use by process " + std::to_string(holder->pid) + " (" + holder->name + ")";
}

}  // namespace qvr
