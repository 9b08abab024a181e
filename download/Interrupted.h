#pragma once

#include <stdexcept>

namespace qvr {

// The user asked to stop (Ctrl-C) while the device was being programmed.
class Interrupted : public std::runtime_error {
 public:
  Interrupted() : std::runtime_error("interrupted") {}
};

}  // namespace qvr
