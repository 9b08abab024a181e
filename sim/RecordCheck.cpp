/*
 * Validates one data record line byte by byte and collects every problem as text in a RecordCheck,
 * so one record can carry several. CheckDataRecord rejects a wrong size outright and stops there.
 * Otherwise it reports a bad leading ':' or trailing CR and scans every hex digit once. It then
 * decodes whichever header fields are readable. Only when every digit is valid does it decode the
 * 128 data bytes and check the checksum. IsEndRecord compares the line, minus its CR, with the
 * fixed end record.
 */
#include "sim/RecordCheck.h"

#include <algorithm>
#include <string_view>

#include "sim/HexText.h"

namespace qvr::sim {

namespace {

using protocol::DataRecordSize;
using protocol::RecordDataSize;

// Offsets count characters from the ':': length at 1, address at 3, type at 7 and data at 9. The
// checksum follows the 256 data digits, at 9 + 256 = 265.
constexpr std::size_t LengthOffset = 1;
constexpr std::size_t AddressOffset = 3;
constexpr std::size_t TypeOffset = 7;
constexpr std::size_t DataOffset = 9;
constexpr std::size_t ChecksumOffset = DataOffset + 2 * RecordDataSize;
// 32768 - 128 = 32640 = 0x7F80, the highest start address whose 128 bytes still fit in the image.
constexpr std::size_t LastBlockAddress = protocol::ImageSize - RecordDataSize;

// Only upper-case letters count as digits, so 'a'..'f' yield nullopt and CheckDigits reports them
// as lower-case.
std::optional<unsigned> DigitValue(std::uint8_t c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return std::nullopt;
}

// Every hex digit of the record in one pass, so one bad character is reported
// once, at its offset, instead of through each field that contains it.
bool CheckDigits(std::span<const std::uint8_t> line, std::vector<std::string>& problems) {
  const std::size_t before = problems.size();
  // Index 0 (the ':') and the last byte (the CR) are skipped, so a wrong start or end is not
  // reported a second time as a bad digit.
  for (std::size_t i = 1; i + 1 < line.size(); ++i) {
    if (DigitValue(line[i])) {
      continue;
    }
    const bool lower = line[i] >= 'a' && line[i] <= 'f';
    problems.push_back((lower ? "lower-case hex digit " : "non-hex byte ") + HexText(line[i], 2) +
                       " at offset " + std::to_string(i));
  }
  // True only if this scan added no problem; any problems already in the list are ignored.
  return problems.size() == before;
}

// Reads `count` hex digits at `offset`; nullopt if any is not a valid digit.
std::optional<unsigned> Field(std::span<const std::uint8_t> line, std::size_t offset, std::size_t count) {
  unsigned value = 0;
  for (std::size_t i = offset; i < offset + count; ++i) {
    const auto digit = DigitValue(line[i]);
    if (!digit) {
      return std::nullopt;
    }
    // For example, "7F" gives 7 * 16 + 15 = 127.
    value = value * 16 + *digit;
  }
  return value;
}

void CheckAddress(unsigned address, std::vector<std::string>& problems) {
  if (address % RecordDataSize != 0) {
    problems.push_back("address " + HexText(address, 4) + " is not a multiple of 0x80");
  }
  // 0x8000 is a multiple of 0x80 but lies past 0x7F80. An address such as 0x7F81 receives both
  // messages.
  if (address > LastBlockAddress) {
    problems.push_back("address " + HexText(address, 4) + " is past the last block 0x7F80");
  }
}

void CheckHeader(std::span<const std::uint8_t> line, RecordCheck& check) {
  const auto length = Field(line, LengthOffset, 2);
  // A field containing a bad digit comes back as nullopt and is skipped here, because CheckDigits
  // has already reported that character.
  if (length && *length != RecordDataSize) {
    check.problems.push_back("length " + HexText(*length, 2) + ", expected 0x80");
  }
  const auto type = Field(line, TypeOffset, 2);
  if (type && *type != 0) {
    check.problems.push_back("type " + HexText(*type, 2) + ", expected 0x00");
  }
  if (const auto address = Field(line, AddressOffset, 4)) {
    // The address is stored even when CheckAddress objects, so the session can still tell which
    // block the record named.
    check.address = static_cast<std::uint16_t>(*address);
    CheckAddress(*address, check.problems);
  }
}

// Reads the data bytes and verifies the checksum; skipped when a digit is bad,
// because the sum would then be meaningless.
void CheckPayload(std::span<const std::uint8_t> line, RecordCheck& check) {
  unsigned sum = 0;
  // The checksum covers the length, address-high, address-low and type bytes, at offsets 1, 3, 5
  // and 7, then all the data bytes.
  for (std::size_t offset = LengthOffset; offset < DataOffset; offset += 2) {
    // The unchecked dereferences rely on the precondition that CheckDigits found every digit
    // valid.
    sum += *Field(line, offset, 2);
  }
  for (std::size_t i = 0; i < RecordDataSize; ++i) {
    check.data[i] = static_cast<std::uint8_t>(*Field(line, DataOffset + 2 * i, 2));
    sum += check.data[i];
  }
  // This is the two's complement of the low byte. A sum of 0x1234 has low byte 0x34, so the
  // expected checksum is 0x100 - 0x34 = 0xCC. A low byte of 0 gives 0x100 & 0xFF = 0.
  const unsigned expected = (0x100 - (sum & 0xFF)) & 0xFF;
  const unsigned actual = *Field(line, ChecksumOffset, 2);
  if (actual != expected) {
    check.problems.push_back("checksum " + HexText(actual, 2) + ", expected " + HexText(expected, 2));
  }
}

}  // namespace

RecordCheck CheckDataRecord(std::span<const std::uint8_t> line) {
  RecordCheck check;
  // Every fixed offset below assumes exactly DataRecordSize bytes, so a line of any other size
  // gets only this one problem.
  if (line.size() != DataRecordSize) {
    check.problems.push_back(std::to_string(line.size()) + " bytes, expected " +
                             std::to_string(DataRecordSize));
    return check;
  }
  if (line.front() != ':') {
    check.problems.push_back("starts with " + HexText(line.front(), 2) + " instead of ':'");
  }
  if (line.back() != '\r') {
    check.problems.push_back("ends with " + HexText(line.back(), 2) + " instead of CR");
  }
  const bool digitsValid = CheckDigits(line, check.problems);
  CheckHeader(line, check);
  if (digitsValid) {
    CheckPayload(line, check);
  }
  return check;
}

bool IsEndRecord(std::span<const std::uint8_t> line) {
  // The emptiness test comes first, so `size() - 1` cannot wrap for an empty line.
  return !line.empty() && line.back() == '\r' &&
         std::ranges::equal(line.first(line.size() - 1), std::string_view(protocol::EndRecord));
}

}  // namespace qvr::sim
