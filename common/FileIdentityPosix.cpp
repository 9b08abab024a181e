/*
 * Gets a file's identity from stat, which follows links, as its device and inode numbers; a
 * failure gives nothing.
 */
#include <sys/stat.h>

#include "common/FileIdentity.h"

namespace qvr {

std::optional<FileIdentity> IdentityOf(const std::string& name) {
  struct stat status {};
  if (::stat(name.c_str(), &status) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

}  // namespace qvr
