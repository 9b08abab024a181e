/*
 * Parses, prints and applies the "ADDRESS,FORMAT" setting that says where each board's serial
 * number goes in a program image. ParseSerialPlace splits the text at the first comma and reads
 * the hex address. ParseFormat then fills in the format, and the whole span is checked against
 * ImageSize; SerialPlaceText prints the same form back. BinaryFormats is the single table that the
 * parser, the printer and SerialWidth all read. WriteSerialNumber puts a number, kept in range by
 * SerialStartFault and LargestSerial, into the image, and OverlappedData finds loaded data it
 * would cover.
 */
#include "images/SerialNumber.h"

#include <charconv>

#include "images/HexFormat.h"

namespace qvr {

namespace {

struct FormatName {
  std::string_view name;
  SerialFormat format;
  std::size_t width;
};

// Each binary format's spelling and the bytes it takes; Ascii has no entry, so lookups fall
// through to `digits`.
constexpr FormatName BinaryFormats[] = {
    {"le32", SerialFormat::Le32, 4},
    {"be32", SerialFormat::Be32, 4},
    {"le16", SerialFormat::Le16, 2},
    {"be16", SerialFormat::Be16, 2},
};

constexpr std::string_view AsciiPrefix = "ascii:";

// Only text made wholly of digits in `base` counts: "12x" stops from_chars early and fails the end
// check, and empty text and values past unsigned's range fail too.
std::optional<unsigned> ParseNumber(std::string_view text, int base) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// `place` arrives with its address set and leaves with its format, plus digits for ascii; on
// failure `error` says why.
std::optional<SerialPlace> ParseFormat(std::string_view text, SerialPlace place, std::string& error) {
  for (const FormatName& binary : BinaryFormats) {
    if (text == binary.name) {
      place.format = binary.format;
      return place;
    }
  }
  if (text.starts_with(AsciiPrefix)) {
    const auto digits = ParseNumber(text.substr(AsciiPrefix.size()), 10);
    // "ascii:0", "ascii:19" and "ascii:" all end in the error below.
    if (digits && *digits >= 1 && *digits <= MaxSerialDigits) {
      place.format = SerialFormat::Ascii;
      place.digits = static_cast<int>(*digits);
      return place;
    }
    error = "ascii:N needs N from 1 to " + std::to_string(MaxSerialDigits) + " digits, got '" +
            std::string(text) + "'";
    return std::nullopt;
  }
  error = "the format is le32, be32, le16, be16 or ascii:N, got '" + std::string(text) + "'";
  return std::nullopt;
}

}  // namespace

std::optional<SerialPlace> ParseSerialPlace(std::string_view text, std::string& error) {
  const auto comma = text.find(',');
  if (comma == std::string_view::npos) {
    error = "needs ADDRESS,FORMAT (such as 7FF0,le32), got '" + std::string(text) + "'";
    return std::nullopt;
  }
  const std::string_view addressText = text.substr(0, comma);
  // More than four characters is refused before parsing, so "07FF0" fails even though its value
  // would fit.
  const auto address = addressText.size() <= 4 ? ParseNumber(addressText, 16) : std::nullopt;
  if (!address || *address >= ImageSize) {
    error = "the address is hexadecimal, 0000 to 7FFF, got '" + std::string(addressText) + "'";
    return std::nullopt;
  }
  auto place = ParseFormat(text.substr(comma + 1), {.address = static_cast<std::uint16_t>(*address)}, error);
  // The last byte must still lie in the image: 7FFC,le32 takes 7FFC to 7FFF and passes, while
  // 7FFE,le32 would reach past 7FFF and fails.
  if (place && place->address + SerialWidth(*place) > ImageSize) {
    error = "the number takes " + std::to_string(SerialWidth(*place)) + " bytes from " +
            HexText(place->address, 4) + " and would run past 7FFF";
    return std::nullopt;
  }
  return place;
}

// No table entry matches Ascii, so `format` stays empty until the next line sets "ascii:N".
std::string SerialPlaceText(const SerialPlace& place) {
  std::string format;
  for (const FormatName& binary : BinaryFormats) {
    if (binary.format == place.format) format = binary.name;
  }
  if (place.format == SerialFormat::Ascii) format = std::string(AsciiPrefix) + std::to_string(place.digits);
  return HexText(place.address, 4) + "," + format;
}

std::size_t SerialWidth(const SerialPlace& place) {
  for (const FormatName& binary : BinaryFormats) {
    if (binary.format == place.format) return binary.width;
  }
  return static_cast<std::size_t>(place.digits);
}

std::int64_t LargestSerial(const SerialPlace& place) {
  // Binary: 2^(8*width)-1, so le16 gives 65535 and le32 gives 4294967295; ascii:3 gives 10^3-1 =
  // 999.
  if (place.format != SerialFormat::Ascii) return (std::int64_t{1} << (8 * SerialWidth(place))) - 1;
  std::int64_t largest = 1;
  for (int i = 0; i < place.digits; ++i) largest *= 10;
  return largest - 1;
}

std::optional<std::string> SerialStartFault(std::int64_t start, const SerialPlace& place) {
  if (start >= 0 && start <= LargestSerial(place)) return std::nullopt;
  // Only the format after the comma is named, such as "le16".
  const std::string text = SerialPlaceText(place);
  return "a number from 0 to " + std::to_string(LargestSerial(place)) + " for " +
         text.substr(text.find(',') + 1);
}

// Each pass writes the lowest remaining part: 258 as le16 at 7FF0 puts 2 at 7FF0 and 1 at 7FF1,
// be16 swaps them, and ascii:4 writes "0258" with leading zeros.
void WriteSerialNumber(Image& image, const SerialPlace& place, std::int64_t number) {
  const std::size_t width = SerialWidth(place);
  auto value = static_cast<std::uint64_t>(number);
  const bool bigEndian = place.format == SerialFormat::Be32 || place.format == SerialFormat::Be16;
  // Both the ASCII digits and a big-endian number put their lowest part last.
  const bool lowestLast = bigEndian || place.format == SerialFormat::Ascii;
  // One decimal digit per byte for ASCII, one base-256 part per byte for binary.
  const unsigned base = place.format == SerialFormat::Ascii ? 10 : 256;
  for (std::size_t i = 0; i < width; ++i, value /= base) {
    const std::size_t at = place.address + (lowestLast ? width - 1 - i : i);
    const auto part = static_cast<std::uint8_t>(value % base);
    image[at] = place.format == SerialFormat::Ascii ? static_cast<std::uint8_t>('0' + part) : part;
  }
}

// Both spans are inclusive: a number at 7FF0 of width 4 covers 7FF0 to 7FF3, so a range 7FF2 to
// 7FFF overlaps it; the first such range in report order is returned.
std::optional<AddressRange> OverlappedData(const LoadReport& report, const SerialPlace& place) {
  const std::size_t first = place.address;
  const std::size_t last = first + SerialWidth(place) - 1;
  for (const AddressRange& range : report.ranges) {
    if (range.first <= last && first <= range.last) return range;
  }
  return std::nullopt;
}

}  // namespace qvr
