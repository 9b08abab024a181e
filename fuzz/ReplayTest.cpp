// Replays the fuzzers' seeds and every input they ever found at fault, with
// the checks the fuzzers make, in the regular build.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "fuzz/DeviceCheck.h"
#include "fuzz/LoaderCheck.h"

namespace qvr::fuzz {
namespace {

namespace fs = std::filesystem;

// The seeds, then the inputs kept from the fuzzers' findings.
std::vector<fs::path> Inputs(const std::string& target) {
  std::vector<fs::path> files;
  // Seeds come before regressions, each folder sorted by name so the test order stays stable
  // between runs.
  for (const char* folder : {"corpus", "regressions"}) {
    const fs::path dir = fs::path(QVR_FUZZ_DIR) / folder / target;
    std::vector<fs::path> found;
    // A missing folder gives no inputs rather than an error.
    if (fs::is_directory(dir)) {
      for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.is_regular_file()) found.push_back(entry.path());
      }
    }
    std::sort(found.begin(), found.end());
    files.insert(files.end(), found.begin(), found.end());
  }
  return files;
}

std::vector<std::uint8_t> Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  // An unreadable file throws with the system's reason, failing the test that reads it.
  if (!in) throw std::runtime_error(file.string() + ": " + std::strerror(errno));
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string TestName(const testing::TestParamInfo<fs::path>& info) {
  // The folder above the target gives the prefix: corpus/loader/seed-1 becomes corpus_seed_1.
  std::string name =
      info.param.parent_path().parent_path().filename().string() + "_" + info.param.filename().string();
  // Test names must be letters, digits and underscores, so every other character becomes '_'.
  std::replace_if(
      name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
  return name;
}

std::string Lines(const std::vector<std::string>& faults) {
  std::string text;
  // Each fault on its own indented line after the file name.
  for (const std::string& fault : faults) text += "\n  " + fault;
  return text;
}

class LoaderInput : public testing::TestWithParam<fs::path> {};

TEST_P(LoaderInput, KeepsEveryPromise) {
  const auto faults = CheckLoadHexFile(Read(GetParam()));
  // All faults of an input are shown at once, under its path.
  EXPECT_TRUE(faults.empty()) << GetParam() << Lines(faults);
}

INSTANTIATE_TEST_SUITE_P(Fuzz, LoaderInput, testing::ValuesIn(Inputs("loader")), TestName);

class DeviceInput : public testing::TestWithParam<fs::path> {};

TEST_P(DeviceInput, KeepsEveryPromise) {
  // The default route, the host opening the pseudo-terminal itself.
  const auto faults = CheckDeviceSession(Read(GetParam()));
  EXPECT_TRUE(faults.empty()) << GetParam() << Lines(faults);
}

TEST_P(DeviceInput, KeepsEveryPromiseThroughANetworkPort) {
  // The same inputs again, through a network port bridged to the device.
  const auto faults = CheckDeviceSession(Read(GetParam()), DeviceRoute::Tcp);
  EXPECT_TRUE(faults.empty()) << GetParam() << Lines(faults);
}

INSTANTIATE_TEST_SUITE_P(Fuzz, DeviceInput, testing::ValuesIn(Inputs("device")), TestName);

}  // namespace
}  // namespace qvr::fuzz
