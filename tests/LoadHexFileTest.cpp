/*
 * Checks LoadHexFile, which reads S-record text into the fixed-size Image, placing each record's
 * address relative to a base, returning a LoadResult and filling a LoadReport. Each table case
 * writes its text to a temporary file and preloads the image with 0x00. It then checks every
 * index: the listed ones hold their bytes and all others hold 0xFF, including after a failure.
 * Reasons are matched as substrings and must be empty on success. Separate tests check where a
 * fault is reported, the summary of stored bytes, and names that cannot be opened as a file.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>

#include "images/LoadHexFile.h"
#include "tests/support/SRecords.h"
#include "tests/support/TempDir.h"

namespace qvr {
namespace {

using test::S9;
using test::SRecord;

// stored is keyed by image index, not by address, so a non-zero base shifts the keys.
struct LoadCase {
  std::string name;
  std::string content;
  std::uint16_t base;
  LoadResult status;
  std::map<std::size_t, std::uint8_t> stored;  // image index -> value; the rest must be 0xFF
  std::string reason;                          // part of the report's reason; none for a good load
};

const std::map<std::size_t, std::uint8_t> NothingStored;
const std::string NoReason;

// A single S1 record at 0100 with four bytes. With base 0 it lands at indices 0x100 to 0x103.
const std::string Data4 = SRecord(1, 0x0100, {0x12, 0x34, 0x56, 0x78});

// Worked checksum: S1 05 0300 AB CD sums to 0x180, and the ones' complement of the low byte 80 is
// 7F, so 7E is a ChecksumError that keeps AB and CD. With base F780, FFFF maps to index 0x087F and
// 0000 wraps to 0x0880. The window then ends at 777F, so 7780 is out of range. In OutOfRange, the
// record's checksum 00 is also wrong (sum 0x8C needs 73), yet the address error is reported. A
// 0x1A byte ends the reading.
std::vector<LoadCase> LoadCases() {
  return {
      {"EmptyFile", "", 0, LoadResult::ChecksumError, NothingStored, "without an S9"},
      {"OnlyS9", "S9030000FC", 0, LoadResult::Loaded, NothingStored, NoReason},
      {"HeaderDataEnd",
       SRecord(0, 0, {'h', 'i'}) + Data4 + S9(),
       0,
       LoadResult::Loaded,
       {{0x100, 0x12}, {0x101, 0x34}, {0x102, 0x56}, {0x103, 0x78}},
       NoReason},
      {"S5Passes",
       Data4 + SRecord(5, 1, {}) + S9(),
       0,
       LoadResult::Loaded,
       {{0x100, 0x12}, {0x101, 0x34}, {0x102, 0x56}, {0x103, 0x78}},
       NoReason},
      {"CountThreeStoresNothing", SRecord(1, 0x0200, {}) + S9(), 0, LoadResult::Loaded, NothingStored,
       NoReason},
      {"TextAroundRecordsIsSkipped",
       "; build 42\n\n  s1 is not a record\r\n" + Data4 + "# end\n" + S9(),
       0,
       LoadResult::Loaded,
       {{0x100, 0x12}, {0x101, 0x34}, {0x102, 0x56}, {0x103, 0x78}},
       NoReason},
      {"LowerCaseDigitsDecodeLikeUpperCase",
       "S107010012345678e3\nS9030000fc\n",
       0,
       LoadResult::Loaded,
       {{0x100, 0x12}, {0x101, 0x34}, {0x102, 0x56}, {0x103, 0x78}},
       NoReason},
      {"LowerCaseInDataBytes",
       "S1050300abcd7f\nS9030000FC\n",
       0,
       LoadResult::Loaded,
       {{0x300, 0xAB}, {0x301, 0xCD}},
       NoReason},
      {"NonHexDigitFailsTheRecord", "S1050300G0CD7F\nS9030000FC\n", 0, LoadResult::ChecksumError,
       NothingStored, "'G' is not a hex digit"},
      {"PunctuationIsNotADigit", "S1050300:0/0BE\nS9030000FC\n", 0, LoadResult::ChecksumError, NothingStored,
       "':' is not a hex digit"},
      // Eight lower-case low nibbles once added 8 x 0x20 to the sum, which cancels out.
      {"LowerCaseLowNibblesLoadExactly",
       "S10B04000a1b2c3d4e5f6a7bd0\n" + S9(),
       0,
       LoadResult::Loaded,
       {{0x400, 0x0A},
        {0x401, 0x1B},
        {0x402, 0x2C},
        {0x403, 0x3D},
        {0x404, 0x4E},
        {0x405, 0x5F},
        {0x406, 0x6A},
        {0x407, 0x7B}},
       NoReason},
      {"BadChecksumKeepsTheRecordsBytes",
       "S1050300ABCD7E\nS9030000FC\n",
       0,
       LoadResult::ChecksumError,
       {{0x300, 0xAB}, {0x301, 0xCD}},
       "checksum is 7E, the record needs 7F"},
      {"RecordPastTheTopStopsAtTheWindow",
       SRecord(1, 0x7FFE, {1, 2, 3, 4}) + S9(),
       0,
       LoadResult::AddressOutOfRange,
       {{0x7FFE, 1}, {0x7FFF, 2}},
       "address 8000"},
      {"OutOfRangeIsNotTurnedIntoChecksumError", "S106800001020300\n" + S9(), 0,
       LoadResult::AddressOutOfRange, NothingStored, "address 8000"},
      {"FirstFailureWins", SRecord(1, 0x9000, {1}) + "S1050300ABCD00\n" + S9(), 0,
       LoadResult::AddressOutOfRange, NothingStored, "address 9000"},
      {"S2IsNotSupported", "S20500100000EA\n" + S9(), 0, LoadResult::ChecksumError, NothingStored,
       "S2 records are not supported"},
      {"RecordsAfterS9AreNotRead",
       Data4 + S9() + "S1FFgarbage\n",
       0,
       LoadResult::Loaded,
       {{0x100, 0x12}, {0x101, 0x34}, {0x102, 0x56}, {0x103, 0x78}},
       NoReason},
      {"EndOfDataByteEndsTheFile",
       Data4 + "\x1A" + S9(),
       0,
       LoadResult::ChecksumError,
       {{0x100, 0x12}, {0x101, 0x34}, {0x102, 0x56}, {0x103, 0x78}},
       "without an S9"},
      {"EndOfDataAfterS9IsFine",
       Data4 + S9() + "\x1A",
       0,
       LoadResult::Loaded,
       {{0x100, 0x12}, {0x101, 0x34}, {0x102, 0x56}, {0x103, 0x78}},
       NoReason},
      {"RecordCutShort",
       "S1050300AB",
       0,
       LoadResult::ChecksumError,
       {{0x300, 0xAB}},
       "cut short by the end of the file"},
      {"KernelBaseMapsToIndexZero",
       SRecord(1, 0xF780, {0xAA}) + SRecord(1, 0xFFFF, {0xBB}) + S9(),
       KernelBase,
       LoadResult::Loaded,
       {{0x0000, 0xAA}, {0x087F, 0xBB}},
       NoReason},
      {"KernelBaseWrapsLowAddresses",
       SRecord(1, 0x0000, {0xCC}) + SRecord(1, 0x777F, {0xDD}) + S9(),
       KernelBase,
       LoadResult::Loaded,
       {{0x0880, 0xCC}, {0x7FFF, 0xDD}},
       NoReason},
      {"KernelBaseRejectsTheGap", SRecord(1, 0x7780, {0xEE}) + S9(), KernelBase,
       LoadResult::AddressOutOfRange, NothingStored, "outside the image window F780-777F"},
  };
}

class LoadHexFileCases : public testing::TestWithParam<LoadCase> {};

// Preloading 0x00 means any 0xFF seen must have come from the loader's own fill.
TEST_P(LoadHexFileCases, StatusImageAndReason) {
  const LoadCase& c = GetParam();
  test::TempDir dir;
  const auto file = dir.Write("case.a20", c.content);
  Image image;
  image.fill(0x00);
  LoadReport report;
  EXPECT_EQ(LoadHexFile(file.string(), image, c.base, &report), c.status);
  for (std::size_t index = 0; index < ImageSize; ++index) {
    const auto expected = c.stored.contains(index) ? c.stored.at(index) : std::uint8_t{0xFF};
    // ASSERT stops at the first wrong index, so a broken fill reports one failure, not thousands.
    ASSERT_EQ(image[index], expected) << "at index " << index;
  }
  if (c.reason.empty()) {
    EXPECT_EQ(report.reason, "");
  } else {
    EXPECT_NE(report.reason.find(c.reason), std::string::npos) << report.reason;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, LoadHexFileCases, testing::ValuesIn(LoadCases()),
                         [](const auto& testCase) { return testCase.param.name; });

// The record count includes only S-records, so the bad one is record 2. The line count includes
// every line of text, including "header". The bad record's checksum 00 should be 7F.
TEST(LoadHexFile, ReportNamesRecordLineAndAddressOfTheFault) {
  test::TempDir dir;
  const auto file = dir.Write("bad.a20", "header\n" + Data4 + "\n" + "S1050300ABCD00\n" + S9());
  Image image;
  LoadReport report;
  EXPECT_EQ(LoadHexFile(file.string(), image, 0, &report), LoadResult::ChecksumError);
  EXPECT_EQ(report.record, 2u);
  EXPECT_EQ(report.line, 4u);
  EXPECT_EQ(report.address, std::optional<std::uint16_t>{0x0300});
}

TEST(LoadHexFile, ReportSummarizesWhatWasStored) {
  test::TempDir dir;
  const auto file = dir.Write(
      "ok.a20", SRecord(1, 0x0000, {1, 2}) + SRecord(1, 0x0002, {3}) + SRecord(1, 0x7000, {0xFF}) + S9());
  Image image;
  LoadReport report;
  ASSERT_EQ(LoadHexFile(file.string(), image, 0, &report), LoadResult::Loaded);
  // Two bytes, then one, then one make 4. The stored 0xFF counts even though it equals the fill.
  EXPECT_EQ(report.dataBytes, 4u);
  // Records at 0000 and 0002 are adjacent and merge into one range. 7000 stands alone.
  EXPECT_EQ(report.ranges, (std::vector<AddressRange>{{0x0000, 0x0002}, {0x7000, 0x7000}}));
}

TEST(LoadHexFile, WhatCannotBeOpenedAsAFileLeavesOnlyTheFill) {
  test::TempDir dir;
  const auto fifo = dir.Path() / "fifo.a20";
  // A FIFO with no writer, made only for reading, which is a name that exists but is not a regular
  // file.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A missing name, a directory, the FIFO and a character device. Each must give CannotOpen with a
  // reason and an image of all 0xFF.
  const std::vector<std::string> names{(dir.Path() / "missing.a20").string(), dir.Path().string(),
                                       fifo.string(), "/dev/zero"};
  for (const std::string& name : names) {
    Image image;
    image.fill(0x00);
    LoadReport report;
    EXPECT_EQ(LoadHexFile(name, image, 0, &report), LoadResult::CannotOpen) << name;
    EXPECT_FALSE(report.reason.empty()) << name;
    EXPECT_TRUE(std::all_of(image.begin(), image.end(), [](auto b) { return b == 0xFF; })) << name;
  }
}

}  // namespace
}  // namespace qvr
