#pragma once

#include <stdexcept>
#include <string>

namespace qvr {

// A failure of the port itself, not a silent device: it cannot be opened,
// the adapter was unplugged, the server went away, a write or a read failed.
// The text names the port once, says what failed and gives the system's reason.
class PortError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace qvr
