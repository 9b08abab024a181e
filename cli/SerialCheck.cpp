/*
 * Answers --check with --serial. It reports where the number lands in the hex image, whether that
 * clashes with the program's own data, and whether the next number fits the serial width. Findings
 * go to out and faults to err. The exit status of the first failing check is returned.
 */
#include "cli/SerialCheck.h"

#include "cli/RecordOptions.h"
#include "download/ProgramRecords.h"
#include "download/Wire.h"
#include "images/HexFormat.h"
#include "run/ExitCodes.h"
#include "run/RecordSession.h"
#include "run/SerialFit.h"

namespace qvr::cli {

namespace {

// Which data record carries the number, and whether the file fills it already.
std::string CarrierLine(const SerialPlace& place, const Image& image) {
  // Rounds the address down to the start of its BlockSize block; the text shows that block's first
  // and last address.
  const std::size_t block = place.address / BlockSize * BlockSize;
  const std::string blockText = HexText(block, 4) + "-" + HexText(block + BlockSize - 1, 4);
  return IsBlankBlock(image, block)
             ? "It goes in the record of " + blockText + ", which the file leaves blank: sent for the number"
             : "It goes in the record of " + blockText + ", with the file's data and a checksum of its own";
}

// The number the next board gets: from the record when there is one, else the start of a new series.
std::optional<qint64> NextNumber(const Options& options, std::ostream& out, std::ostream& err) {
  // Without --record, the series starts afresh at --serial-start.
  run::NextSerial next{.number = options.serialStart, .newSeries = true};
  if (!options.record.empty()) {
    std::string error;
    const auto recorded = run::RecordedNextSerial(RecordSettingsOf(options), options.file, error);
    if (!recorded) {
      err << error << '\n';
      return std::nullopt;
    }
    next = *recorded;
  }
  out << "The next board gets " << next.number
      << (next.newSeries ? ", the first of a new series (--serial-start)"
                         : ", from the record " + next.recordName)
      << '\n';
  return next.number;
}

}  // namespace

int CheckSerial(const Options& options, std::ostream& out, std::ostream& err) {
  const SerialPlace& place = *options.serial;
  Image image;
  LoadReport report;
  LoadHexFile(options.file, image, 0, &report);
  out << "Serial number: " << SerialWidth(place) << " bytes at " << run::PlaceRange(place) << " ("
      << SerialPlaceText(place).substr(5) << ")\n"
      << CarrierLine(place, image) << '\n';
  // An overlap with the program's data fails the check unless --serial-overwrite accepts replacing
  // that data.
  if (const auto overlap = run::SerialOverlapFault(place, report)) {
    if (!options.serialOverwrite) {
      err << *overlap << '\n';
      return run::ExitSerialOverlap;
    }
    out << "It replaces the program's data there (--serial-overwrite)\n";
  }
  const auto next = NextNumber(options, out, err);
  if (!next) return run::ExitNoSerialNumber;
  // A number wider than the place can hold fails the check even when the record supplied it.
  if (*next > LargestSerial(place)) {
    err << run::TooLargeText(*next, place) << ": choose a wider --serial format\n";
    return run::ExitNoSerialNumber;
  }
  return run::ExitOk;
}

}  // namespace qvr::cli
