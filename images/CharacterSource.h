#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/FileDescriptor.h"

namespace qvr {

// Reads a file as a byte stream in which 0x1A, like the physical end of the
// file, ends the data: from there on every read yields 0x1A again.
class CharacterSource {
 public:
  static constexpr std::uint8_t EndOfData = 0x1A;

  explicit CharacterSource(FileDescriptor file) : file_(std::move(file)) {}

  std::uint8_t Next();
  bool AtEnd();
  unsigned Line() const { return line_; }

 private:
  std::uint8_t Peek();

  FileDescriptor file_;
  std::array<std::uint8_t, 4096> buffer_{};
  std::size_t position_ = 0;
  std::size_t length_ = 0;
  bool physicalEnd_ = false;
  unsigned line_ = 1;
};

}  // namespace qvr
