#include "OpenFailure.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <vector>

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

bool InProcessGroups(gid_t group) {
  if (::getegid() == group) return true;
  const int count = std::max(::getgroups(0, nullptr), 0);
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  groups.resize(static_cast<std::size_t>(std::max(::getgroups(count, groups.data()), 0)));
  return std::ranges::find(groups, group) != groups.end();
}

// Membership as the group database has it now, which a login started before
// a change does not have yet.
bool InGroupDatabase(const std::string& user, gid_t primaryGroup, gid_t group) {
  int count = 0;
  ::getgrouplist(user.c_str(), primaryGroup, nullptr, &count);
  std::vector<gid_t> groups(static_cast<std::size_t>(std::max(count, 0)));
  if (::getgrouplist(user.c_str(), primaryGroup, groups.data(), &count) < 0) return false;
  return std::ranges::find(groups, group) != groups.end();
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

bool AccessDenied(const std::string& device) {
  return ::faccessat(AT_FDCWD, device.c_str(), R_OK | W_OK, AT_EACCESS) != 0 && errno == EACCES;
}

std::string PermissionDeniedMessage(const std::string& port, const std::string& device) {
  const std::string denied = port + ": " + std::strerror(EACCES);
  struct stat node {};
  const group* owningGroup = ::stat(device.c_str(), &node) == 0 ? ::getgrgid(node.st_gid) : nullptr;
  const passwd* account = ::getpwuid(::geteuid());
  // A device its group may not use either is not a matter of joining the group.
  const bool groupMayUse = (node.st_mode & S_IRGRP) && (node.st_mode & S_IWGRP);
  if (!owningGroup || !account || !groupMayUse || InProcessGroups(node.st_gid)) return denied;
  const std::string group = owningGroup->gr_name;
  const std::string user = account->pw_name;
  if (InGroupDatabase(user, account->pw_gid, node.st_gid)) {
    return denied + ". User " + user + " joined group " + group +
           ", the port's group, after logging in: log out and in again.";
  }
  return denied + ". The port belongs to group " + group + " and user " + user +
         " is not in it: run \"sudo usermod -aG " + group + " " + user + "\", then log out and in again.";
}

}  // namespace qvr
