/*
 * Builds the record of one port's finished download and the summary line printed after it.
 * MakeOutcome derives the exit status and failure detail from the result and keeps the download's
 * own message, making one up only for an interrupted run; NamesPort and SummaryLine work on the
 * text shown for that port.
 */
#include "cli/Outcome.h"

#include <cmath>
#include <cstdio>

#include "cli/ExitStatus.h"
#include "cli/FailureDetail.h"
#include "download/Wire.h"

namespace qvr::cli {

namespace {

// Rounds to one decimal for display, so 12.34 seconds reads "12.3".
std::string OneDecimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

}  // namespace

Outcome MakeOutcome(const std::string& port, ProgramResult result, std::optional<Message> message,
                    const RunDetail& run, double seconds) {
  Outcome outcome{.port = port,
                  .result = result,
                  .exitStatus = ExitStatusFor(result),
                  .detail = FailureDetail(result, run, port),
                  .run = run,
                  .seconds = seconds};
  // A message from the download always wins; without one, only an interrupted result gets a
  // made-up message, and any other result keeps the default one.
  if (message) {
    outcome.message = *message;
  } else if (result == ProgramResult::Interrupted) {
    outcome.message = {"Interrupted; " + port + " closed", "", MessageIcon::Error};
  }
  return outcome;
}

bool NamesPort(const std::string& port, const std::string& text) {
  // The port name must be followed by a colon or a space, so for port "COM1" the text "COM1: no
  // reply" matches but "COM10: no reply" does not.
  return text.starts_with(port + ":") || text.starts_with(port + " ");
}

std::string SummaryLine(const Outcome& outcome) {
  const RunDetail& run = outcome.run;
  return "Sent " + std::to_string(run.bytesSent) + " bytes and " + std::to_string(run.recordsSent) +
         " records (" + std::to_string(run.recordsAcknowledged) + " acknowledged) in " +
         OneDecimal(outcome.seconds) + " s; the line alone takes " + OneDecimal(LineSeconds(run.bytesSent)) +
         " s at " + std::to_string(WireLine.baud) + " baud";
}

}  // namespace qvr::cli
