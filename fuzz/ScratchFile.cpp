/*
 * Gives a fuzzing run a private temporary directory holding one file whose content each Write
 * replaces. The constructor creates the directory and fixes the file's path, Write truncates and
 * refills the file and returns that path, and the destructor removes the directory with everything
 * in it.
 */
#include "fuzz/ScratchFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "common/FileDescriptor.h"

namespace qvr::fuzz {

namespace {

[[noreturn]] void ThrowErrno(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

// Memory-backed /dev/shm is used only when this process may write there; otherwise the library's
// temporary directory is used.
std::filesystem::path ScratchRoot() {
  const std::filesystem::path memory = "/dev/shm";
  return ::access(memory.c_str(), W_OK) == 0 ? memory : std::filesystem::temp_directory_path();
}

}  // namespace

ScratchFile::ScratchFile() {
  std::string pattern = (ScratchRoot() / "qvr-fuzz-XXXXXX").string();
  // mkdtemp replaces the trailing X characters in place, so `pattern` then names the directory it
  // created.
  if (!::mkdtemp(pattern.data())) ThrowErrno("mkdtemp " + pattern);
  directory_ = pattern;
  file_ = directory_ / "input.a20";
}

ScratchFile::~ScratchFile() {
  std::error_code ignored;
  // Errors are swallowed because a destructor must not throw.
  std::filesystem::remove_all(directory_, ignored);
}

const std::filesystem::path& ScratchFile::Write(std::span<const std::uint8_t> bytes) const {
  const FileDescriptor file(::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (!file.IsOpen()) ThrowErrno("open " + file_.string());
  while (!bytes.empty()) {
    const ssize_t written = ::write(file.Get(), bytes.data(), bytes.size());
    // An interrupted write is retried, and a short write advances the span, so the loop ends only
    // once every byte is written.
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) ThrowErrno("write " + file_.string());
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return file_;
}

}  // namespace qvr::fuzz
