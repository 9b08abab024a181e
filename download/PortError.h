#pragma once

#include <stdexcept>
#include <string>

namespace qvr {

// A failure of the serial port itself (not a silent device): the adapter was
// unplugged, a write or read failed. The text names the port and the system's reason.
class PortError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace qvr

namespace qvr {

// The user asked to stop (Ctrl-C) while the device was being programmed.
class Interrupted : public std::runtime_error {
 public:
  Interrupted() : std::runtime_error("interrupted") {}
};

}  // namespace qvr
