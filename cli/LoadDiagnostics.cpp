/*
 * Turns load results into exit codes and prints a failed load as the message, then a line giving
 * file, line, record, address and reason.
 */
#include "LoadDiagnostics.h"

#include "ExitCodes.h"
#include "HexFormat.h"
#include "LoadMessages.h"

namespace qvr::cli {

int ExitCodeFor(LoadResult status) {
  // A checksum error, and any value the cases do not name, gives ExitChecksumError.
  switch (status) {
    case LoadResult::Loaded:
      return ExitOk;
    case LoadResult::CannotOpen:
      return ExitFileMissing;
    case LoadResult::AddressOutOfRange:
      return ExitAddressOutOfRange;
    case LoadResult::ChecksumError:
      break;
  }
  return ExitChecksumError;
}

void PrintLoadFailure(const std::string& fileName, LoadResult status, const LoadReport& report,
                      std::ostream& err) {
  err << LoadFailedMessage(status).text << '\n';
  PrintLoadPlace(fileName, report, err);
}

void PrintLoadPlace(const std::string& fileName, const LoadReport& report, std::ostream& err) {
  err << fileName << ':';
  if (report.line != 0) {
    err << report.line << ": record " << report.record;
    if (report.address) err << " (address " << HexText(*report.address, 4) << ')';
    err << ':';
  }
  err << ' ' << report.reason << '\n';
}

}  // namespace qvr::cli
