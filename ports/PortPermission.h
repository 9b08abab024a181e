#pragma once

#include <string>

namespace qvr {

// True when this process may not read and write `device`.
bool AccessDenied(const std::string& device);

// "PORT: Permission denied", with the device's group and how to join it when
// this user is not in it; `port` is the port as the user named it.
std::string PermissionDeniedMessage(const std::string& port, const std::string& device);

}  // namespace qvr
