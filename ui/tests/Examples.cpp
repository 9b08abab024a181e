/*
 * Copies a named example file from the shipped examples folder into a test folder and returns the
 * copy's path.
 */
#include "ui/tests/Examples.h"

namespace qvr::test {

std::filesystem::path CopyExample(const std::string& name, const std::filesystem::path& folder) {
  const std::filesystem::path copy = folder / name;
  std::filesystem::copy_file(std::filesystem::path(QVR_EXAMPLES_DIR) / name, copy);
  return copy;
}

}  // namespace qvr::test
