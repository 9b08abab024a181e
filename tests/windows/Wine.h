#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/Subprocess.h"

namespace qvr::test {

// The Windows programs that scripts/windows built, run by wine in a prefix of
// the tests' own (in the build folder) whose COM1 and COM2 are the symlinks
// ComLink(1) and ComLink(2): a simulated device made with --link there is on
// that COM port.
class Wine {
 public:
  // Why the Windows programs cannot run here, or nothing when they can.
  static std::optional<std::string> Missing();

  // The prefix, made once for all tests of the run and its session started
  // on `display` (none: no window can show), anew when the last test
  // wanted another; its server is stopped when the tests are done.
  static const Wine& Prefix(const std::optional<std::string>& display = {});

  ~Wine();
  Wine(const Wine&) = delete;
  Wine& operator=(const Wine&) = delete;

  static constexpr int ComPorts = 2;
  static std::string ComLink(int number = 1);
  // The Windows user's own folder in the prefix (C:\users\NAME), where
  // %APPDATA% and %LOCALAPPDATA% lie.
  static std::filesystem::path UserFolder();
  // The test's environment with this prefix and its display.
  Environment Env() const;
  // Runs wine's reg with `arguments` in this prefix; false when it failed.
  bool Reg(const std::vector<std::string>& arguments) const;
  // The value `name` of the registry key `key`, as reg query shows it; nothing when there is none.
  std::optional<std::string> RegValue(const std::string& key, const std::string& name) const;

  // The command line that runs the Windows program `exe` with `arguments`.
  static std::vector<std::string> Command(const std::string& exe, const std::vector<std::string>& arguments);

 private:
  Wine();
  // Wine's desktop belongs to the display the session started on.
  void StartSession(const std::optional<std::string>& display);
  void Run(const std::string& command) const;

  std::optional<std::string> display_;
};

// The number a device's image holds at 7FF0, where --serial 7FF0,le32 writes
// it; 0 when the image is too short.
std::uint32_t HeldSerial(const std::filesystem::path& image);

}  // namespace qvr::test
