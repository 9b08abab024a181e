#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace qvr::test {

// Time zones as POSIX rules, which need no zone files on the machine.
inline constexpr char Utc[] = "UTC0";
inline constexpr char Berlin[] = "CET-1CEST,M3.5.0,M10.5.0/3";
inline constexpr char Kolkata[] = "IST-5:30";

// This process's local time zone for the life of the object.
class LocalZone {
 public:
  explicit LocalZone(const char* rule) {
    if (const char* now = std::getenv("TZ")) previous_ = now;
    Set(rule);
  }
  ~LocalZone() {
    if (previous_) {
      Set(previous_->c_str());
    } else {
      ::unsetenv("TZ");
      ::tzset();
    }
  }
  LocalZone(const LocalZone&) = delete;
  LocalZone& operator=(const LocalZone&) = delete;

 private:
  static void Set(const char* rule) {
    ::setenv("TZ", rule, 1);
    ::tzset();
  }

  std::optional<std::string> previous_;
};

}  // namespace qvr::test
