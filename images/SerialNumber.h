#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "images/Image.h"
#include "images/LoadHexFile.h"

namespace qvr {

// How a board's serial number is laid out in the program image.
enum class SerialFormat { Le32, Be32, Le16, Be16, Ascii };

// Where the number goes and how: "7FF0,le32", "4000,ascii:8".
struct SerialPlace {
  std::uint16_t address = 0;
  SerialFormat format = SerialFormat::Le32;
  int digits = 0;  // ascii: decimal digits, zero-padded

  bool operator==(const SerialPlace&) const = default;
};

// The largest number of ASCII digits: the number must fit a 64-bit integer.
inline constexpr int MaxSerialDigits = 18;

// Reads "ADDRESS,FORMAT": ADDRESS in hex (0000-7FFF), FORMAT le32, be32,
// le16, be16 or ascii:N. Nothing, with `error` saying why, when the text is
// not one or the number would run past 7FFF.
std::optional<SerialPlace> ParseSerialPlace(std::string_view text, std::string& error);

// "7FF0,le32": the form ParseSerialPlace reads.
std::string SerialPlaceText(const SerialPlace& place);

// The bytes the number takes.
std::size_t SerialWidth(const SerialPlace& place);

// The largest number the format holds.
std::int64_t LargestSerial(const SerialPlace& place);

// What keeps `start` from beginning a series at `place`: "a number from 0
// to 65535 for le16" when it lies outside, else nothing.
std::optional<std::string> SerialStartFault(std::int64_t start, const SerialPlace& place);

// Writes `number` (0..LargestSerial) into `image` at `place`.
void WriteSerialNumber(Image& image, const SerialPlace& place, std::int64_t number);

// The first range of the file's own data that the number would overwrite.
std::optional<AddressRange> OverlappedData(const LoadReport& report, const SerialPlace& place);

}  // namespace qvr
