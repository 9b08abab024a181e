#pragma once

#include <cstdint>

#include "images/Images.h"
#include "images/SerialNumber.h"

namespace qvr {

// One port's own images while the line's stay untouched: the kernel and the
// program as loaded, the program then carrying each board's serial number in
// turn. The line's Images are shared read-only by every port's download, so
// a number may only be written into a copy.
class BoardImages {
 public:
  BoardImages(const Images& line, const SerialPlace& place);

  // The program as loaded with `number` written at the place.
  void Number(std::int64_t number);

  const Images& Get() const { return board_; }

 private:
  const Images& line_;
  const SerialPlace place_;
  Images board_;
};

}  // namespace qvr
