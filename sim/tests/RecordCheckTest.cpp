// What the device makes of a single record line.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "sim/RecordCheck.h"
#include "sim/tests/HostRecords.h"

namespace qvr::sim {
namespace {

// Takes the line by value and overwrites one character, giving a record with a single defect.
std::string WithByte(std::string line, std::size_t offset, char byte) {
  line[offset] = byte;
  return line;
}

struct RecordCase {
  const char* name;
  std::function<std::string()> line;
  const char* problem;  // substring of the single expected problem; nullptr: valid
};

// Offsets follow the 268-byte layout: ':' at 0, header digits 1-8, data 9-264, checksum 265-266,
// CR 267. DataRecord(0) sums to 0x80 + 0x1FC0 = 0x2040, so its checksum is 0x100 - 0x40 = 0xC0,
// and 'E' at offset 266 turns it into 0xCE. 127 data bytes give 1 + 8 + 254 + 2 + 1 = 266 bytes.
const RecordCase RecordCases[] = {
    {"valid", [] { return DataRecord(0x7F80); }, nullptr},
    {"lower-case digit", [] { return WithByte(DataRecord(0x0100), 12, 'a'); },
     "lower-case hex digit 0x61 at offset 12"},
    {"non-hex digit", [] { return WithByte(DataRecord(0x0100), 20, 'G'); }, "non-hex byte 0x47 at offset 20"},
    {"bad checksum", [] { return WithByte(DataRecord(0), 266, 'E'); }, "checksum 0xCE, expected 0xC0"},
    {"length 7F", [] { return EncodeRecord(0x7F, 0, 0, BlockData(0)); }, "length 0x7F, expected 0x80"},
    {"type 01", [] { return EncodeRecord(0x80, 0, 1, BlockData(0)); }, "type 0x01, expected 0x00"},
    {"unaligned address", [] { return EncodeRecord(0x80, 0x0040, 0, BlockData(0)); },
     "not a multiple of 0x80"},
    {"address past image", [] { return EncodeRecord(0x80, 0x8000, 0, BlockData(0)); }, "past the last block"},
    {"LF instead of CR", [] { return WithByte(DataRecord(0), 267, '\n'); }, "instead of CR"},
    {"missing colon", [] { return WithByte(DataRecord(0), 0, ';'); }, "instead of ':'"},
    {"too short", [] { return EncodeRecord(0x80, 0, 0, Bytes(127)); }, "266 bytes, expected 268"},
};

TEST(RecordCheck, ReportsEachKindOfDefect) {
  for (const RecordCase& c : RecordCases) {
    SCOPED_TRACE(c.name);
    const RecordCheck check = CheckDataRecord(AsBytes(c.line()));
    if (c.problem == nullptr) {
      EXPECT_TRUE(check.Valid()) << check.problems.front();
      continue;
    }
    // Each defective line must yield exactly one problem, so no defect is reported twice or
    // alongside others.
    ASSERT_EQ(check.problems.size(), 1u);
    EXPECT_NE(check.problems.front().find(c.problem), std::string::npos) << check.problems.front();
  }
}

TEST(RecordCheck, DecodesAddressAndData) {
  const RecordCheck check = CheckDataRecord(AsBytes(DataRecord(0x1280)));
  ASSERT_TRUE(check.Valid());
  EXPECT_EQ(check.address, 0x1280);
  // The block data is seeded with 0x1280 >> 7 = 0x25.
  EXPECT_TRUE(std::ranges::equal(check.data, BlockData(0x1280 >> 7)));
}

TEST(RecordCheck, RecognisesOnlyTheExactEndRecord) {
  // Only the exact upper-case text, with checksum FF and the trailing CR, counts as the end
  // record.
  EXPECT_TRUE(IsEndRecord(AsBytes(":00000001FF\r")));
  EXPECT_FALSE(IsEndRecord(AsBytes(":00000001ff\r")));
  EXPECT_FALSE(IsEndRecord(AsBytes(":00000001FF")));
  EXPECT_FALSE(IsEndRecord(AsBytes(":00000001FE\r")));
}

}  // namespace
}  // namespace qvr::sim
