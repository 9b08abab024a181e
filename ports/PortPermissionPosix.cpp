/*
 * Tells whether this process may not read and write a device, and builds the message for that
 * case. The message adds how to get access when the device's group may use it and this user could
 * join that group. The process's current groups are checked first. Then the group database is
 * checked, to tell "not a member" from "joined but not logged in again".
 */
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "ports/PortPermission.h"

namespace qvr {

namespace {

bool InProcessGroups(gid_t group) {
  if (::getegid() == group) return true;
  // getgroups(0, nullptr) returns the number of groups; a failure is clamped to 0.
  const int count = std::max(::getgroups(0, nullptr), 0);
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  // Shrinks to what the second call filled in; a failure leaves the list empty.
  groups.resize(static_cast<std::size_t>(std::max(::getgroups(count, groups.data()), 0)));
  return std::ranges::find(groups, group) != groups.end();
}

// Membership as the group database has it now, which a login started before
// a change does not have yet.
bool InGroupDatabase(const std::string& user, gid_t primaryGroup, gid_t group) {
  // With no buffer this call fails but sets count to the number of groups needed.
  int count = 0;
  ::getgrouplist(user.c_str(), primaryGroup, nullptr, &count);
  std::vector<gid_t> groups(static_cast<std::size_t>(std::max(count, 0)));
  if (::getgrouplist(user.c_str(), primaryGroup, groups.data(), &count) < 0) return false;
  return std::ranges::find(groups, group) != groups.end();
}

}  // namespace

bool AccessDenied(const std::string& device) {
  // AT_EACCESS checks with the effective ids. Only EACCES counts, so a missing device is not
  // reported as denied.
  return ::faccessat(AT_FDCWD, device.c_str(), R_OK | W_OK, AT_EACCESS) != 0 && errno == EACCES;
}

std::string PermissionDeniedMessage(const std::string& port, const std::string& device) {
  const std::string denied = port + ": " + std::strerror(EACCES);
  struct stat node {};
  // When stat fails, node stays zeroed, groupMayUse is false, and the plain message is returned.
  const group* owningGroup = ::stat(device.c_str(), &node) == 0 ? ::getgrgid(node.st_gid) : nullptr;
  const passwd* account = ::getpwuid(::geteuid());
  // A device its group may not use either is not a matter of joining the group.
  const bool groupMayUse = (node.st_mode & S_IRGRP) && (node.st_mode & S_IWGRP);
  // If the process already has the group, joining it would not help.
  if (!owningGroup || !account || !groupMayUse || InProcessGroups(node.st_gid)) return denied;
  const std::string groupName = owningGroup->gr_name;
  const std::string userName = account->pw_name;
  if (InGroupDatabase(userName, account->pw_gid, node.st_gid)) {
    return denied + ". User " + userName + " joined group " + groupName +
           ", the port's group, after logging in: log out and in again.";
  }
  return denied + ". The port belongs to group " + groupName + " and user " + userName +
         " is not in it: run \"sudo usermod -aG " + groupName + " " + userName +
         "\", then log out and in again.";
}

}  // namespace qvr
