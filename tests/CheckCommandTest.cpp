/*
 * Runs the file check on S-record files written into a temporary directory and compares its exit
 * code with its report, which goes to the output stream on success and to the error stream on
 * failure. Parameterised cases fix only the verdict and the report's first characters. The plain
 * tests pin whole reports: a summary with its record count and line time, a checksum failure named
 * by line, record and address, a missing file with the system's reason, and a kernel file that
 * loads or does not.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "cli/CheckCommand.h"
#include "run/ExitCodes.h"
#include "tests/support/SRecords.h"
#include "tests/support/TempDir.h"

namespace qvr::cli {
namespace {

// One file's content, the exit code it should get and the start of its report.
struct CheckCase {
  std::string name;
  std::string content;
  int exitCode;
  std::string output;  // expected on stdout, or the start of stderr on failure
};

class CheckCommand : public testing::TestWithParam<CheckCase> {};

TEST_P(CheckCommand, VerdictAndReport) {
  const CheckCase& c = GetParam();
  test::TempDir dir;
  const auto file = dir.Write("prog.a20", c.content).string();
  std::ostringstream out, err;
  EXPECT_EQ(CheckFile(file, out, err), c.exitCode);
  // A good verdict is read from the output stream and a failure from the error stream. In the
  // Summary case the expected start is empty, so only the file name is checked.
  const std::string& shown = c.exitCode == run::ExitOk ? out.str() : err.str();
  EXPECT_EQ(shown.substr(0, c.output.size()), c.output) << shown;
  // Whatever the verdict, the report names the file's path.
  EXPECT_NE(shown.find(file), std::string::npos) << shown;
}

INSTANTIATE_TEST_SUITE_P(
    Files, CheckCommand,
    testing::Values(CheckCase{"Summary",
                              test::SRecord(1, 0x0000, {1, 2}) + test::SRecord(1, 0x0100, {3}) + test::S9(),
                              run::ExitOk, ""},
                    CheckCase{"AddressOutOfRange", test::SRecord(1, 0x8000, {1}) + test::S9(),
                              run::ExitAddressOutOfRange, "Address out of range\n"},
                    CheckCase{"ChecksumError", "\n\nS1050300ABCD00\n" + test::S9(), run::ExitChecksumError,
                              "Checksum error\n"}),
    [](const auto& testCase) { return testCase.param.name; });

TEST(CheckCommand, SummaryCountsRecordsAndLineTime) {
  test::TempDir dir;
  const auto file =
      dir.Write("p.a20", test::SRecord(1, 0x0000, {1, 2}) + test::SRecord(1, 0x0100, {3}) + test::S9());
  std::ostringstream out, err;
  // Bytes 0000-0001 and 0100 lie in the 128-byte blocks 0 and 2, so three data bytes take two
  // records.
  ASSERT_EQ(CheckFile(file.string(), out, err), run::ExitOk);
  EXPECT_EQ(out.str(), file.string() + ": 3 data bytes at 0000-0001, 0100\n" +
                           "2 records of 128 bytes to send: 551 bytes, 0.6 s at 9600 baud\n");
}

TEST(CheckCommand, FailureNamesLineRecordAndAddress) {
  test::TempDir dir;
  const auto file = dir.Write("p.a20", "\n\nS1050300ABCD00\n" + test::S9());
  std::ostringstream out, err;
  ASSERT_EQ(CheckFile(file.string(), out, err), run::ExitChecksumError);
  EXPECT_EQ(err.str(), "Checksum error\n" + file.string() +
                           ":3: record 1 (address 0300): checksum is 00, the record needs 7F\n");
}

TEST(CheckCommand, MissingFileGivesTheSystemsReason) {
  std::ostringstream out, err;
  EXPECT_EQ(CheckFile("/nonexistent/p.a20", out, err), run::ExitFileMissing);
  // The verdict comes first, then the path with the system's reason.
  EXPECT_EQ(err.str(), "File does not exist\n/nonexistent/p.a20: No such file or directory\n");
}

TEST(CheckCommand, ReportsWhatTheKernelHolds) {
  test::TempDir dir;
  const auto kernel = dir.Write("Velkor.a20", test::SRecord(1, 0xF780, {1, 2, 3}) + test::S9()).string();
  std::ostringstream out, err;
  EXPECT_TRUE(CheckKernel(kernel, out, err));
  EXPECT_EQ(out.str(), kernel + ": kernel, 3 data bytes at F780-F782; its first 1024 bytes are sent\n");
  EXPECT_EQ(err.str(), "");
}

TEST(CheckCommand, AKernelThatDoesNotLoadIsWhatADownloadWouldSay) {
  std::ostringstream out, err;
  // A kernel that does not load gives the download's message, which names the file without its
  // directory, and then the full path with the reason.
  EXPECT_FALSE(CheckKernel("/nonexistent/Velkor.a20", out, err));
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(), "Can not load 'Velkor.a20'\n/nonexistent/Velkor.a20: No such file or directory\n");
}

}  // namespace
}  // namespace qvr::cli
