#include "cli/SerialCheck.h"

#include <QFileInfo>
#include <QSqlDatabase>

#include "cli/ExitCodes.h"
#include "cli/FileDigest.h"
#include "download/ProgramRecords.h"
#include "download/Wire.h"
#include "images/HexFormat.h"
#include "record/Boards.h"
#include "record/Connection.h"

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
std::optional<qint64> NextNumber(const Options& options, const SerialPlace& place, std::ostream& out,
                                 std::ostream& err) {
  const record::Series series{.programSha256 = QString::fromStdString(FileSha256(options.file)),
                              .first = options.serialStart,
                              .largest = LargestSerial(place)};
  QString error;
  const auto target = record::ParseTarget(QString::fromStdString(options.record), error);
  if (!target || (target->kind == record::Target::Kind::SQLite && !QFileInfo::exists(target->file))) {
    out << "The next board gets " << series.first << ", the first of a new series (--serial-start)\n";
    return series.first;
  }
  record::Connection connection(*target);
  QSqlDatabase database = connection.Database();
  std::optional<qint64> next;
  if (connection.Open(error)) next = record::NextSerial(database, series, error);
  if (!next) {
    err << "Cannot read the series from the record " << target->Name().toStdString() << ": "
        << error.toStdString() << '\n';
    return std::nullopt;
  }
  out << "The next board gets " << *next << ", from the record " << target->Name().toStdString() << '\n';
  return next;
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
      return ExitSerialOverlap;
    }
    out << "It replaces the program's data there (--serial-overwrite)\n";
  }
  const auto next = NextNumber(options, place, out, err);
  if (!next) return ExitNoSerialNumber;
  if (*next > LargestSerial(place)) {
    err << TooLargeText(*next, place) << ": choose a wider --serial format\n";
    return ExitNoSerialNumber;
  }
  return ExitOk;
}

}  // namespace qvr::cli
