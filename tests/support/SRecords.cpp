/*
 * Builds S-record lines in text for tests. SRecord writes the type, byte count, 16-bit address,
 * data and checksum, and S9 gives a fixed end record.
 */
#include "tests/support/SRecords.h"

#include "images/HexFormat.h"

namespace qvr::test {

namespace {
void AppendHex(std::string& text, std::uint8_t byte) {
  text += HexDigitCharacter(byte >> 4);
  text += HexDigitCharacter(byte & 0xF);
}
}  // namespace

std::string SRecord(int type, std::uint16_t address, const std::vector<std::uint8_t>& data) {
  std::uint8_t sum = 0;
  std::string text = "S" + std::to_string(type);
  const auto field = [&](std::uint8_t value) {
    AppendHex(text, value);
    sum = static_cast<std::uint8_t>(sum + value);
  };
  // The count covers two address bytes, the data and the checksum, hence size plus 3. The checksum
  // at the end is the one's complement of the low byte of the sum of count, address and data.
  field(static_cast<std::uint8_t>(data.size() + 3));
  field(static_cast<std::uint8_t>(address >> 8));
  field(static_cast<std::uint8_t>(address & 0xFF));
  for (const std::uint8_t value : data) field(value);
  AppendHex(text, static_cast<std::uint8_t>(~sum));
  return text + "\r\n";
}

std::string S9() { return "S9030000FC\r\n"; }

}  // namespace qvr::test
