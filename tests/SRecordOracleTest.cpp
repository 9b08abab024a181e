// Checks the loader against srec_cat, an independent S-record implementation:
// the image built from a file must equal srec_cat's binary output with 0xFF fill.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "images/LoadHexFile.h"
#include "tests/support/TempDir.h"

namespace qvr {
namespace {

// Runs the command through the shell with its error output discarded, so the result is true only
// for an exit status of 0. A shell that cannot run also gives false.
bool Shell(const std::string& command) { return std::system((command + " 2>/dev/null").c_str()) == 0; }

// One generated file: the srec_cat options that make its data, the options that shape its records,
// and an optional sed rewrite of its text.
struct OracleCase {
  std::string name;
  std::string generate;      // srec_cat input options
  std::string layout;        // srec_cat output options
  std::string rewrite = "";  // sed script applied to the file afterwards
};

class SRecordOracle : public testing::TestWithParam<OracleCase> {};

TEST_P(SRecordOracle, ImageEqualsSrecCatBinary) {
  // The case is skipped rather than failed where srec_cat is absent, because the oracle is an
  // outside tool.
  if (!Shell("command -v srec_cat >/dev/null")) GTEST_SKIP() << "srec_cat (package srecord) not installed";
  const OracleCase& c = GetParam();
  test::TempDir dir;
  const auto file = (dir.Path() / "oracle.a20").string();
  const auto binary = (dir.Path() / "oracle.bin").string();
  // Writes the data as Motorola S-records with 16-bit addresses and an execution start address of
  // 0. Layout options such as line length or a header go last.
  ASSERT_TRUE(Shell("srec_cat " + c.generate + " -execution-start-address 0 -o " + file +
                    " -motorola -address-length=2 " + c.layout));
  if (!c.rewrite.empty()) {
    // Edits the file in place after it is generated and before srec_cat reads it back, so the
    // loader and the binary oracle both see the rewritten text.
    ASSERT_TRUE(Shell("sed -i '" + c.rewrite + "' " + file));
  }
  // Reads the same file back and fills every byte from 0 to 0x8000 that no record gives with 0xFF.
  // The result is a binary of the image's size.
  ASSERT_TRUE(Shell("srec_cat " + file + " -motorola -fill 0xFF 0 0x8000 -o " + binary + " -binary"));

  Image image;
  ASSERT_EQ(LoadHexFile(file, image, 0), LoadResult::Loaded);
  std::ifstream in(binary, std::ios::binary);
  const std::vector<char> expected{std::istreambuf_iterator<char>(in), {}};
  // Checks the size before the loop, so a short binary stops the case here instead of being read
  // past its end.
  ASSERT_EQ(expected.size(), ImageSize);
  for (std::size_t i = 0; i < ImageSize; ++i) {
    ASSERT_EQ(image[i], static_cast<std::uint8_t>(expected[i])) << "at index " << i;
  }
}

// The ShortRecordsInLowerCase script keeps the first two characters of each S line and lower-cases
// the rest, so the loader must accept lower-case hexadecimal.
INSTANTIATE_TEST_SUITE_P(
    Files, SRecordOracle,
    testing::Values(OracleCase{"WholeImage", "-generate 0 0x8000 -random", ""},
                    OracleCase{"ScatteredBlocks",
                               "-generate 0x0003 0x0081 -random -generate 0x1000 0x1001 -constant 0 "
                               "-generate 0x7F7F 0x8000 -repeat-string QVR",
                               "-header 'scattered blocks'"},
                    OracleCase{"LongRecords", "-generate 0x0200 0x0A00 -random", "-line-length=255"},
                    OracleCase{"ShortRecordsInLowerCase", "-generate 0x4000 0x4100 -random",
                               "-line-length=14", "s/^\\(S.\\)\\(.*\\)$/\\1\\L\\2/"}),
    [](const auto& testCase) { return testCase.param.name; });

}  // namespace
}  // namespace qvr
