/*
 * Mounts a 256 KiB tmpfs over a fresh temp folder, so tests can run out of space or face read-only
 * media. Missing probes by mounting on a throwaway folder and detaching it again. The constructor
 * mounts over its own TempDir, and the destructor detaches the mount before that TempDir removes
 * the folder.
 */
#include "tests/support/SmallDisk.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace qvr::test {

namespace {

constexpr char Size[] = "size=256k";

std::string MountAt(const std::filesystem::path& path) {
  // Returns empty on success and the errno text otherwise.
  if (::mount("tmpfs", path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, Size) == 0) return "";
  return std::strerror(errno);
}

}  // namespace

std::string SmallDisk::Missing() {
  const TempDir probe;
  const std::string failure = MountAt(probe.Path());
  if (!failure.empty())
    return "cannot mount a tmpfs to fill (" + failure + "): run the tests as root, as CI does";
  ::umount2(probe.Path().c_str(), MNT_DETACH);
  return "";
}

SmallDisk::SmallDisk() {
  if (const std::string failure = MountAt(dir_.Path()); !failure.empty())
    throw std::runtime_error("cannot mount a tmpfs at " + dir_.Path().string() + ": " + failure);
}

// The destructor body runs before dir_ is destroyed, so the folder is removed from the underlying
// disk and not from the tmpfs.
SmallDisk::~SmallDisk() { ::umount2(dir_.Path().c_str(), MNT_DETACH); }

void SmallDisk::Fill() const {
  const std::string name = (dir_.Path() / "filler").string();
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot make " + name + ": " + std::strerror(errno));
  const std::string block(4096, 'x');
  // Whole blocks go until a write fails; single bytes then take what is left of a part block.
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  while (::write(fd, block.data(), 1) > 0) {
  }
  ::close(fd);
}

void SmallDisk::MakeReadOnly() const {
  // MS_REMOUNT changes the flags of the same mount, so files already on it stay.
  if (::mount(nullptr, dir_.Path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
    throw std::runtime_error("cannot mount " + dir_.Path().string() + " read-only: " + std::strerror(errno));
}

}  // namespace qvr::test
