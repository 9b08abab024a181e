#pragma once

#include <functional>
#include <streambuf>
#include <string>

namespace qvr::station {

// A stream buffer that hands each whole line written into it to `take`,
// without its newline. Its writers take turns: it has no lock of its own.
class LineStream : public std::streambuf {
 public:
  explicit LineStream(std::function<void(const std::string&)> take) : take_(std::move(take)) {}

 protected:
  int_type overflow(int_type c) override;

 private:
  std::function<void(const std::string&)> take_;
  std::string line_;
};

}  // namespace qvr::station
