/*
 * Builds the Outcome of one device's download and answers the questions a station asks of it.
 * MakeOutcome is the common path. OutcomeOf feeds it the downloader's last run and, when the port
 * could not be opened, puts the port's open error in the detail. The remaining functions test an
 * Outcome, or format its summary, without changing it.
 */
#include "run/Outcome.h"

#include <cmath>
#include <cstdio>

#include "download/ProgramMessages.h"
#include "download/Wire.h"
#include "run/ExitStatus.h"
#include "run/FailureDetail.h"

namespace qvr::run {

std::string OneDecimal(double value) {
  char text[32];
  // %.1f rounds to one decimal, so 2.06 gives "2.1". snprintf cuts a longer text short at the
  // buffer's end rather than overrunning it.
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

Outcome MakeOutcome(const std::string& port, ProgramResult result, std::optional<Message> message,
                    const RunDetail& run, double seconds) {
  Outcome outcome{.port = port,
                  .result = result,
                  .exitStatus = ExitStatusFor(result),
                  .detail = FailureDetail(result, run, port),
                  .run = run,
                  .seconds = seconds};
  // A message from the feedback comes first. Without one, only an interrupted run gets a message,
  // naming the closed port; any other result keeps empty message text.
  if (message) {
    outcome.message = *message;
  } else if (result == ProgramResult::Interrupted) {
    outcome.message = {"Interrupted; " + port + " closed", "", MessageIcon::Error};
  }
  return outcome;
}

Outcome OutcomeOf(const Downloader& downloader, const std::string& port, ProgramResult result,
                  std::optional<Message> message, double seconds) {
  if (result != ProgramResult::CannotOpenPort)
    return MakeOutcome(port, result, message, downloader.LastRun(), seconds);
  // The given message is not used here. The plain CannotOpenPort message is used, and the detail
  // MakeOutcome worked out is then replaced by the port's open error.
  Outcome outcome =
      MakeOutcome(port, result, ResultMessage(ProgramResult::CannotOpenPort), downloader.LastRun(), seconds);
  outcome.detail = downloader.ComPort1.OpenError();
  return outcome;
}

bool PortGone(const Outcome& outcome) {
  return outcome.result == ProgramResult::PortFailure || outcome.result == ProgramResult::CannotOpenPort;
}

bool NoBoardYet(const Outcome& outcome) {
  // Only a run with no phase yet, or one still probing, reached no device, so only then do these
  // results mean an empty fixture.
  const bool probing = !outcome.run.phase || *outcome.run.phase == Phase::Probe;
  return probing && (outcome.result == ProgramResult::NoResponse ||
                     outcome.result == ProgramResult::Interrupted || PortGone(outcome));
}

bool NamesPort(const std::string& port, const std::string& text) {
  // Port "COM3" matches "COM3: busy" or "COM3 closed" but not "COM30 busy", because a colon or a
  // space must follow the name.
  return text.starts_with(port + ":") || text.starts_with(port + " ");
}

std::string SummaryLine(const Outcome& outcome) {
  const RunDetail& run = outcome.run;
  return "Sent " + std::to_string(run.bytesSent) + " bytes and " + std::to_string(run.recordsSent) +
         " records (" + std::to_string(run.recordsAcknowledged) + " acknowledged) in " +
         OneDecimal(outcome.seconds) + " s; the line alone takes " +
         OneDecimal(LineTime(WireLine, run.bytesSent).count()) + " s at " + std::to_string(WireLine.baud) +
         " baud";
}

}  // namespace qvr::run
