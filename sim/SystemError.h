#pragma once

#include <cerrno>
#include <string>
#include <system_error>

namespace qvr::sim {

// Throws for the current errno; what() reads "<what>: <strerror text>".
[[noreturn]] inline void ThrowErrno(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace qvr::sim
