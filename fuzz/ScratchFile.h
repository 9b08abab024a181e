#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace qvr::fuzz {

// One file in a private directory (in /dev/shm when it exists, to keep the
// fuzzers off the disk), rewritten for each input; the directory goes away
// with the object.
class ScratchFile {
 public:
  ScratchFile();  // throws std::system_error naming the directory
  ~ScratchFile();
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  // Replaces the file's content; throws std::system_error naming the file.
  const std::filesystem::path& Write(std::span<const std::uint8_t> bytes) const;

 private:
  std::filesystem::path directory_;
  std::filesystem::path file_;
};

}  // namespace qvr::fuzz
