/*
 * Keeps a symlink from linkPath to target for as long as a Symlink object lives. The constructor
 * clears any old symlink at the path, refuses any other kind of file there, and then makes the
 * link. The destructor unlinks only while the link still reads as target. Failing calls throw
 * std::system_error through ThrowErrno.
 */
#include "sim/Symlink.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "sim/SystemError.h"

namespace qvr::sim {

namespace {

void RemoveOldLink(const std::string& path) {
  struct stat info {};
  // lstat looks at the link itself, not at the file it points to. A path that does not exist needs
  // no removal.
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) {
      return;
    }
    ThrowErrno("lstat " + path);
  }
  if (!S_ISLNK(info.st_mode)) {
    errno = EEXIST;
    ThrowErrno("refusing to replace non-symlink " + path);
  }
  if (::unlink(path.c_str()) != 0) {
    ThrowErrno("unlink " + path);
  }
}

std::string ReadLink(const std::string& path) {
  std::array<char, 4096> buffer{};
  const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
  // readlink does not terminate its text, so the returned length bounds the string. A failed call
  // gives an empty string.
  return length < 0 ? std::string() : std::string(buffer.data(), static_cast<std::size_t>(length));
}

}  // namespace

Symlink::Symlink(std::string linkPath, const std::string& target)
    : linkPath_(std::move(linkPath)), target_(target) {
  RemoveOldLink(linkPath_);
  if (::symlink(target_.c_str(), linkPath_.c_str()) != 0) {
    ThrowErrno("symlink " + linkPath_ + " -> " + target_);
  }
}

Symlink::~Symlink() {
  // Someone may have pointed the link elsewhere meanwhile; leave theirs alone.
  if (ReadLink(linkPath_) == target_) {
    ::unlink(linkPath_.c_str());
  }
}

}  // namespace qvr::sim
