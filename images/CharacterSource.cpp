#include "images/CharacterSource.h"

#include <unistd.h>

#include <cerrno>

namespace qvr {

std::uint8_t CharacterSource::Peek() {
  if (position_ == length_ && !physicalEnd_) {
    ssize_t count;
    do {
      count = ::read(file_.Get(), buffer_.data(), buffer_.size());
    } while (count < 0 && errno == EINTR);
    // A read error after a successful open counts as the end of the file.
    position_ = 0;
    length_ = count > 0 ? static_cast<std::size_t>(count) : 0;
    physicalEnd_ = count <= 0;
  }
  return position_ < length_ ? buffer_[position_] : EndOfData;
}

std::uint8_t CharacterSource::Next() {
  const std::uint8_t c = Peek();
  if (c != EndOfData) {
    ++position_;
    if (c == '\n') ++line_;
  }
  return c;
}

bool CharacterSource::AtEnd() { return Peek() == EndOfData; }

}  // namespace qvr
