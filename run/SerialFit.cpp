/*
 * Builds the texts that refuse a serial number's place: the span of addresses it takes, an overlap
 * with the program's own data, and a number too large for its format.
 */
#include "run/SerialFit.h"

#include "images/HexFormat.h"

namespace qvr::run {

namespace {

std::string RangeText(const AddressRange& range) {
  return HexText(range.first, 4) + "-" + HexText(range.last, 4);
}

}  // namespace

std::string PlaceRange(const SerialPlace& place) {
  // The last address is address + width - 1, so a 4-byte number at 7FF0 gives "7FF0-7FF3".
  return HexText(place.address, 4) + "-" + HexText(place.address + SerialWidth(place) - 1, 4);
}

std::optional<std::string> SerialOverlapFault(const SerialPlace& place, const LoadReport& program) {
  // Only the range OverlappedData returns is named; without one the place is free.
  const auto overlap = OverlappedData(program, place);
  if (!overlap) return std::nullopt;
  return "The serial number at " + PlaceRange(place) + " would overwrite the program's data at " +
         RangeText(*overlap) + ": choose an address the file leaves free, or give --serial-overwrite";
}

std::string TooLargeText(qint64 next, const SerialPlace& place) {
  return "The next serial number, " + std::to_string(next) + ", does not fit " +
         SerialPlaceText(place).substr(5) + " (at most " + std::to_string(LargestSerial(place)) + ")";
}

}  // namespace qvr::run
