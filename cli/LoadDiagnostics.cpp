#include "LoadDiagnostics.h"

#include <cstdio>

#include "LoadMessages.h"
#include "ExitCodes.h"

namespace qvr::cli {

int ExitCodeFor(LoadResult status) {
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

std::string Hex4(unsigned value) {
  char text[5];
  std::snprintf(text, sizeof text, "%04X", value & 0xFFFF);
  return text;
}

void PrintLoadFailure(const std::string& fileName, const LoadReport& report, std::ostream& err) {
  err << LoadFailedMessage(LoadStatus).text << '\n' << fileName << ':';
  if (report.line != 0) {
    err << report.line << ": record " << report.record;
    if (report.address) err << " (address " << Hex4(*report.address) << ')';
    err << ':';
  }
  err << ' ' << report.reason << '\n';
}

}  // namespace qvr::cli
