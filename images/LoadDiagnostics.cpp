/*
 * Turns a failed load's report into a location line and prints it beneath the window's message
 * text.
 */
#include "images/LoadDiagnostics.h"

#include "images/HexFormat.h"
#include "images/LoadMessages.h"

namespace qvr {

std::string LoadFailureWhere(const std::string& fileName, const LoadReport& report) {
  std::string where = fileName + ':';
  // Line zero means no record was started, as after a failed open, so the result is just "name:
  // reason".
  if (report.line != 0) {
    where += std::to_string(report.line) + ": record " + std::to_string(report.record);
    if (report.address) where += " (address " + HexText(*report.address, 4) + ')';
    where += ':';
  }
  return where + ' ' + report.reason;
}

void PrintLoadFailure(const std::string& fileName, LoadResult status, const LoadReport& report,
                      std::ostream& err) {
  err << LoadFailedMessage(status).text << '\n' << LoadFailureWhere(fileName, report) << '\n';
}

}  // namespace qvr
