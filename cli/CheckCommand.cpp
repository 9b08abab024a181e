/*
 * Implements the check mode, which loads a program or kernel file and reports on it without
 * opening any port. CheckFile loads the program at base address 0 and prints its data size and
 * address ranges. It then prints how many records a download would send, their wire bytes and the
 * time they take at the line's baud rate. CheckKernel loads the kernel at KernelBase and reports
 * its size and ranges. On a failed load, both write the reason and its place to `err` instead of a
 * report.
 */
#include "cli/CheckCommand.h"

#include <iomanip>

#include "download/ProgramRecords.h"
#include "download/Wire.h"
#include "download/WireTotals.h"
#include "images/HexFormat.h"
#include "images/LoadDiagnostics.h"
#include "images/LoadMessages.h"
#include "run/ExitCodes.h"
#include "run/ExitStatus.h"

namespace qvr::cli {

namespace {

// Writes the loaded address ranges after the text already on the line. The first range is
// introduced by " at " and each later one by ", ". A range of a single address is printed once,
// without a '-'.
void PrintRanges(const LoadReport& report, std::ostream& out) {
  const char* separator = " at ";
  for (const AddressRange& range : report.ranges) {
    out << separator << HexText(range.first, 4);
    if (range.last != range.first) out << '-' << HexText(range.last, 4);
    separator = ", ";
  }
}

}  // namespace

int CheckFile(const std::string& fileName, std::ostream& out, std::ostream& err) {
  Image image;
  LoadReport report;
  // Base 0: the program is loaded at the addresses its records give. The report receives the
  // fault's place when the load fails and the data statistics when it succeeds.
  const LoadResult status = LoadHexFile(fileName, image, 0, &report);
  if (status != LoadResult::Loaded) {
    PrintLoadFailure(fileName, status, report, err);
    return run::ExitStatusFor(status);
  }
  // The record count comes from the loaded image, not from the file's lines. It feeds both the
  // byte total and the time estimate, so both describe what would actually go on the wire.
  const std::size_t records = CountDataRecords(image);
  const std::size_t lineBytes = WireTotalsFor(records).programLineBytes;
  out << fileName << ": " << report.dataBytes << " data bytes";
  PrintRanges(report, out);
  out << '\n'
      << records << " records of " << BlockSize << " bytes to send: " << lineBytes << " bytes, " << std::fixed
      << std::setprecision(1) << LineTime(WireLine, lineBytes).count() << " s at " << WireLine.baud
      << " baud\n";
  return run::ExitOk;
}

bool CheckKernel(const std::string& kernelFile, std::ostream& out, std::ostream& err) {
  Image image;
  LoadReport report;
  // Unlike CheckFile, a failed kernel load returns false rather than an exit status. The caller
  // decides what the process exits with.
  if (LoadHexFile(kernelFile, image, KernelBase, &report) != LoadResult::Loaded) {
    err << KernelLoadFailedMessage().text << '\n';
    err << LoadFailureWhere(kernelFile, report) << '\n';
    return false;
  }
  out << kernelFile << ": kernel, " << report.dataBytes << " data bytes";
  PrintRanges(report, out);
  out << "; its first " << KernelSize << " bytes are sent\n";
  return true;
}

}  // namespace qvr::cli
