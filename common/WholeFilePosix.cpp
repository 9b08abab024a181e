#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "common/FileDescriptor.h"
#include "common/WholeFile.h"

namespace qvr {

namespace {

// Writes every byte, going on after a partial write; errno on failure.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      if (written == 0) errno = ENOSPC;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool Fail(std::string& error) {
  error = std::strerror(errno);
  return false;
}

// The file a name stands for: a symbolic link's target, so that the link stays.
std::string Destination(const std::string& name) {
  struct stat link {};
  if (::lstat(name.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return name;
  const std::unique_ptr<char, decltype(&std::free)> target(::realpath(name.c_str(), nullptr), &std::free);
  return target ? std::string(target.get()) : name;
}

std::string FolderOf(const std::string& name) {
  const auto slash = name.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : name.substr(0, slash);
}

// A name of its own beside `name`, made with the user's umask like any new
// file; descriptor and name, or -1 with errno set.
FileDescriptor MakeTemporary(const std::string& name, std::string& temporary) {
  static std::atomic<unsigned> count{0};
  const auto slash = name.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : name.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  for (int tries = 0; tries < 100; ++tries) {
    temporary = folder + "." + base + ".part-" + std::to_string(::getpid()) + "-" + std::to_string(++count);
    FileDescriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (file.IsOpen() || errno != EEXIST) return file;
  }
  return FileDescriptor();
}

// The written file keeps the mode of the one it replaces.
void KeepMode(int fd, const std::string& name) {
  struct stat old {};
  if (::stat(name.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);
}

bool FillAndClose(FileDescriptor file, const std::string& name, std::string_view bytes) {
  KeepMode(file.Get(), name);
  struct stat written {};
  if (!WriteAll(file.Get(), bytes) || ::fdatasync(file.Get()) != 0 || ::fstat(file.Get(), &written) != 0)
    return false;
  if (written.st_size != static_cast<off_t>(bytes.size())) {
    errno = EIO;
    return false;
  }
  return ::close(file.Release()) == 0;
}

// The rename itself reaches the disk with its folder.
void SyncFolder(const std::string& name) {
  const FileDescriptor folder(::open(FolderOf(name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.IsOpen()) ::fsync(folder.Get());
}

}  // namespace

bool WriteWholeFile(const std::string& name, std::string_view bytes, std::string& error) {
  const std::string destination = Destination(name);
  std::string temporary;
  FileDescriptor file = MakeTemporary(destination, temporary);
  if (!file.IsOpen()) return Fail(error);
  if (!FillAndClose(std::move(file), destination, bytes) ||
      ::rename(temporary.c_str(), destination.c_str()) != 0) {
    const int reason = errno;
    ::unlink(temporary.c_str());
    errno = reason;
    return Fail(error);
  }
  SyncFolder(destination);
  return true;
}

bool AppendWhole(int fd, std::string_view bytes, std::string& error) {
  struct stat before {};
  if (::fstat(fd, &before) != 0) return Fail(error);
  if (!S_ISREG(before.st_mode)) return WriteAll(fd, bytes) || Fail(error);
  // Another bench appending meanwhile must not lose its line to this one's cut.
  if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &before) != 0) return Fail(error);
  const bool whole = WriteAll(fd, bytes) && ::fdatasync(fd) == 0;
  if (!whole) {
    Fail(error);
    if (::ftruncate(fd, before.st_size) != 0)
      error += std::string("; what went in could not be taken back: ") + std::strerror(errno);
  }
  ::flock(fd, LOCK_UN);
  return whole;
}

}  // namespace qvr
