#include "cli/SerialCheck.h"

#include "cli/RunRecord.h"
#include "download/ProgramRecords.h"
#include "download/Wire.h"
#include "images/HexFormat.h"
#include "run/ExitCodes.h"

namespace qvr::cli {

namespace {

std::string PlaceRange(const SerialPlace& place) {
  return HexText(place.address, 4) + "-" + HexText(place.address + SerialWidth(place) - 1, 4);
}

std::string RangeText(const AddressRange& range) {
  return HexText(range.first, 4) + "-" + HexText(range.last, 4);
}

// Which data record carries the number, and whether the file fills it already.
std::string CarrierLine(const SerialPlace& place, const Image& image) {
  const std::size_t block = place.address / BlockSize * BlockSize;
  const std::string blockText = HexText(block, 4) + "-" + HexText(block + BlockSize - 1, 4);
  return IsBlankBlock(image, block)
             ? "It goes in the record of " + blockText + ", which the file leaves blank: sent for the number"
             : "It goes in the record of " + blockText + ", with the file's data and a checksum of its own";
}

// The number the next board gets: from the record when there is one, else the start of a new series.
std::optional<qint64> NextNumber(const Options& options, std::ostream& out, std::ostream& err) {
  if (!options.record.empty()) return RecordedNextSerial(options, out, err);
  out << "The next board gets " << options.serialStart << ", the first of a new series (--serial-start)\n";
  return options.serialStart;
}

}  // namespace

std::optional<std::string> SerialOverlapFault(const SerialPlace& place, const LoadReport& program) {
  const auto overlap = OverlappedData(program, place);
  if (!overlap) return std::nullopt;
  return "The serial number at " + PlaceRange(place) + " would overwrite the program's data at " +
         RangeText(*overlap) + ": choose an address the file leaves free, or give --serial-overwrite";
}

std::string TooLargeText(qint64 next, const SerialPlace& place) {
  return "The next serial number, " + std::to_string(next) + ", does not fit " +
         SerialPlaceText(place).substr(5) + " (at most " + std::to_string(LargestSerial(place)) + ")";
}

int CheckSerial(const Options& options, std::ostream& out, std::ostream& err) {
  const SerialPlace& place = *options.serial;
  Image image;
  LoadReport report;
  LoadHexFile(options.file, image, 0, &report);
  out << "Serial number: " << SerialWidth(place) << " bytes at " << PlaceRange(place) << " ("
      << SerialPlaceText(place).substr(5) << ")\n"
      << CarrierLine(place, image) << '\n';
  if (const auto overlap = SerialOverlapFault(place, report)) {
    if (!options.serialOverwrite) {
      err << *overlap << '\n';
      return run::ExitSerialOverlap;
    }
    out << "It replaces the program's data there (--serial-overwrite)\n";
  }
  const auto next = NextNumber(options, out, err);
  if (!next) return run::ExitNoSerialNumber;
  if (*next > LargestSerial(place)) {
    err << TooLargeText(*next, place) << ": choose a wider --serial format\n";
    return run::ExitNoSerialNumber;
  }
  return run::ExitOk;
}

}  // namespace qvr::cli
