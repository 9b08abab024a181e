/*
 * Creates a uniquely named folder under the system's temp folder with mkdtemp and removes it with
 * all its contents on destruction; Write puts files in it. CurrentDirectory switches the
 * process-wide working directory and puts the earlier one back when it goes.
 */
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <stdexcept>

namespace qvr::test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "qvr-test-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, so `pattern` then names the folder it made.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code keeps the destructor from throwing.
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempDir::Write(const std::string& name, std::string_view content) const {
  const auto file = path_ / name;
  // Binary mode writes the bytes as they are, and a file that already exists is truncated.
  std::ofstream(file, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
  return file;
}

CurrentDirectory::CurrentDirectory(const std::filesystem::path& dir)
    : previous_(std::filesystem::current_path()) {
  std::filesystem::current_path(dir);
}

CurrentDirectory::~CurrentDirectory() {
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
}

}  // namespace qvr::test
