#pragma once

#include <string>

namespace qvr::sim {

// A symlink linkPath -> target that lives as long as this object. An existing
// symlink at linkPath is replaced; any other kind of file there is an error,
// so a mistyped --link never destroys real data.
class Symlink {
 public:
  Symlink(std::string linkPath, const std::string& target);  // throws std::system_error
  Symlink(const Symlink&) = delete;
  Symlink& operator=(const Symlink&) = delete;
  ~Symlink();

 private:
  std::string linkPath_;
  std::string target_;
};

}  // namespace qvr::sim
