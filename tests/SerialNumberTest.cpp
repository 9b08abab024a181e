// The serial number in the program image: each format's bytes, the places
// that are refused, and data the number would overwrite.
#include <gtest/gtest.h>

#include <algorithm>

#include "images/BoardImages.h"
#include "images/SerialNumber.h"

namespace qvr {
namespace {

// One serial format: the place text, the number written, the bytes expected at the address, and
// the largest number the format holds.
struct FormatCase {
  const char* place;
  std::int64_t number;
  std::vector<std::uint8_t> bytes;
  std::int64_t largest;
};

// Makes gtest print a failing case as its place text instead of dumping the struct.
void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.place; }

class SerialFormats : public testing::TestWithParam<FormatCase> {};

TEST_P(SerialFormats, WriteTheNumberAtTheAddressAndNothingElse) {
  const FormatCase& c = GetParam();
  std::string error;
  const auto place = ParseSerialPlace(c.place, error);
  ASSERT_TRUE(place) << error;
  // Parsing and printing a place must round-trip to the same text.
  EXPECT_EQ(SerialPlaceText(*place), c.place);
  EXPECT_EQ(LargestSerial(*place), c.largest);
  Image image;
  // The image is filled with 0xFF so that any byte written outside the expected ones lowers the
  // count checked below.
  image.fill(0xFF);
  WriteSerialNumber(image, *place, c.number);
  const auto at = image.begin() + place->address;
  EXPECT_TRUE(std::equal(c.bytes.begin(), c.bytes.end(), at));
  // The untouched bytes are all 0xFF, plus any expected byte that is itself 0xFF. For le16 0xBEEF
  // this is ImageSize - 2 + 0.
  EXPECT_EQ(std::count(image.begin(), image.end(), 0xFF),
            static_cast<long>(ImageSize - c.bytes.size()) + std::count(c.bytes.begin(), c.bytes.end(), 0xFF));
}

// ascii:N writes the number in decimal, zero-padded to N digits: 1042 in ascii:8 becomes
// "00001042", and the largest number is N nines. le32 and be32 differ only in byte order.
INSTANTIATE_TEST_SUITE_P(
    Formats, SerialFormats,
    testing::Values(FormatCase{"7FF0,le32", 0x12345678, {0x78, 0x56, 0x34, 0x12}, 0xFFFFFFFF},
                    FormatCase{"7FF0,be32", 0x12345678, {0x12, 0x34, 0x56, 0x78}, 0xFFFFFFFF},
                    FormatCase{"0000,le16", 0xBEEF, {0xEF, 0xBE}, 0xFFFF},
                    FormatCase{"7FFE,be16", 0xBEEF, {0xBE, 0xEF}, 0xFFFF},
                    FormatCase{"4000,ascii:8", 1042, {'0', '0', '0', '0', '1', '0', '4', '2'}, 99999999},
                    FormatCase{"7FFF,ascii:1", 7, {'7'}, 9}),
    [](const auto& c) {
      // Turns "7FF0,le32" into "7FF0_le32", because gtest names may hold only letters, digits and
      // underscores.
      std::string name = c.param.place;
      std::replace_if(
          name.begin(), name.end(), [](char ch) { return !std::isalnum(ch); }, '_');
      return name;
    });

// A place text and the exact error ParseSerialPlace must give for it.
struct PlaceFault {
  const char* text;
  const char* error;
};

class SerialPlaces : public testing::TestWithParam<PlaceFault> {};

TEST_P(SerialPlaces, ThatCannotBeAreRefusedWithTheReason) {
  std::string error;
  EXPECT_FALSE(ParseSerialPlace(GetParam().text, error));
  EXPECT_EQ(error, GetParam().error);
}

// The address takes no 0x prefix and must lie in 0000 to 7FFF, and the whole number must fit: le32
// at 7FFE would need bytes up to 8001.
INSTANTIATE_TEST_SUITE_P(
    Faults, SerialPlaces,
    testing::Values(PlaceFault{"7FF0", "needs ADDRESS,FORMAT (such as 7FF0,le32), got '7FF0'"},
                    PlaceFault{"8000,le32", "the address is hexadecimal, 0000 to 7FFF, got '8000'"},
                    PlaceFault{"0x7FF0,le32", "the address is hexadecimal, 0000 to 7FFF, got '0x7FF0'"},
                    PlaceFault{"7FF0,le64", "the format is le32, be32, le16, be16 or ascii:N, got 'le64'"},
                    PlaceFault{"7FF0,ascii:0", "ascii:N needs N from 1 to 18 digits, got 'ascii:0'"},
                    PlaceFault{"7FF0,ascii:19", "ascii:N needs N from 1 to 18 digits, got 'ascii:19'"},
                    PlaceFault{"7FFE,le32", "the number takes 4 bytes from 7FFE and would run past 7FFF"}));

// The ranges are inclusive. ascii:8 at 7FF0 ends at 7FF7, just short of 7FF8, while ascii:9
// reaches 7FF8. le16 at 023E covers 023E and 023F, which lie inside the first range. Each overlap
// is reported as the whole loaded range that is hit.
TEST(SerialPlace, OverlapsOnlyTheDataTheFileFills) {
  LoadReport report;
  report.ranges = {{0x0000, 0x023F}, {0x7FF8, 0x7FFF}};
  std::string error;
  EXPECT_FALSE(OverlappedData(report, *ParseSerialPlace("7FF0,le32", error)));
  EXPECT_FALSE(OverlappedData(report, *ParseSerialPlace("7FF0,ascii:8", error)));
  EXPECT_EQ(OverlappedData(report, *ParseSerialPlace("7FF0,ascii:9", error)), (AddressRange{0x7FF8, 0x7FFF}));
  EXPECT_EQ(OverlappedData(report, *ParseSerialPlace("023E,le16", error)), (AddressRange{0x0000, 0x023F}));
}

TEST(BoardImages, EachBoardsNumberReplacesTheLastAndTheLinesImagesStayAsLoaded) {
  Images line;
  line.KernelImage = std::make_unique<Image>();
  line.ProgramImage = std::make_unique<Image>();
  // The kernel is filled with 0x11 and the program is left blank at 0xFF, so any write into either
  // one shows.
  line.KernelImage->fill(0x11);
  line.ProgramImage->fill(0xFF);
  line.FileLoaded = line.KernelLoaded = true;
  std::string error;
  BoardImages board(line, *ParseSerialPlace("0010,ascii:3", error));
  // The second number replaces the first: 7 in ascii:3 is "007", and nothing of "042" is left.
  board.Number(42);
  board.Number(7);
  const Image& program = *board.Get().ProgramImage;
  EXPECT_EQ(std::string(program.begin() + 0x10, program.begin() + 0x13), "007");
  EXPECT_EQ(*board.Get().KernelImage, *line.KernelImage);
  EXPECT_TRUE(board.Get().FileLoaded && board.Get().KernelLoaded);
  // The serial number must go only into the board's program image; the line's program image stays
  // all 0xFF.
  EXPECT_TRUE(
      std::all_of(line.ProgramImage->begin(), line.ProgramImage->end(), [](auto b) { return b == 0xFF; }));
}

}  // namespace
}  // namespace qvr
