/*
 * Counts board outcomes into a Tally, then turns it into the exit status, the closing line, a
 * per-station line and the --json summary. Failures are kept as pointers into the outcomes vector,
 * so that vector must stay alive and unchanged while the tally is in use.
 */
#include "cli/Tally.h"

#include <QJsonArray>
#include <cmath>
#include <cstdio>

#include "cli/ExitCodes.h"
#include "cli/Interrupts.h"

namespace qvr::cli {

namespace {

int Boards(const Tally& tally) { return tally.programmed + tally.failed + tally.interrupted; }

double SecondsPerBoard(const Tally& tally) {
  // The result is rounded to tenths. For example, 37 s over 3 boards is 12.33; times 10 rounds to
  // 123, giving 12.3. With no boards the result is 0 rather than a division by zero.
  return Boards(tally) == 0 ? 0 : std::round(tally.seconds / Boards(tally) * 10) / 10;
}

// A board number of 0 or less names only the port, e.g. "COM1"; board 3 gives "COM1 board 3".
std::string Where(const Outcome& outcome) {
  return outcome.port + (outcome.board > 0 ? " board " + std::to_string(outcome.board) : "");
}

}  // namespace

Tally Count(const std::vector<Outcome>& outcomes) {
  Tally tally;
  for (const Outcome& outcome : outcomes) {
    tally.seconds += outcome.seconds;
    if (outcome.result == ProgramResult::Programmed) {
      ++tally.programmed;
    } else if (outcome.result == ProgramResult::Interrupted) {
      ++tally.interrupted;
    } else {
      ++tally.failed;
      tally.failures.push_back(&outcome);
    }
  }
  return tally;
}

int TallyStatus(const Tally& tally, bool interrupted) {
  if (interrupted) return InterruptedStatus();
  // An empty tally is not a success: no programmed boards gives ExitSomeFailed, and so does any
  // interrupted board.
  return tally.failed == 0 && tally.interrupted == 0 && tally.programmed > 0 ? ExitOk : ExitSomeFailed;
}

std::string TallyLine(const Tally& tally) {
  std::string line =
      std::to_string(tally.programmed) + " of " + std::to_string(Boards(tally)) + " programmed";
  if (tally.interrupted > 0) line += ", " + std::to_string(tally.interrupted) + " interrupted";
  // The first failure is introduced by "; failed: " and later ones only by "; ", e.g. "1 of 3
  // programmed; failed: COM2: x; COM3 board 2: y".
  const char* separator = "; failed: ";
  for (const Outcome* failure : tally.failures) {
    line += separator + Where(*failure) + ": " + failure->message.text;
    separator = "; ";
  }
  return line;
}

std::string StationLine(const std::string& port, const Tally& tally) {
  char perBoard[32];
  std::snprintf(perBoard, sizeof perBoard, "%.1f", SecondsPerBoard(tally));
  return port + ": " + std::to_string(Boards(tally)) + " boards, " + std::to_string(tally.programmed) +
         " programmed, " + std::to_string(tally.failed) + " failed, " + perBoard + " s per board";
}

QJsonObject SummaryObject(const Tally& tally, int status,
                          const std::vector<std::pair<std::string, Tally>>& ports) {
  QJsonArray failures;
  for (const Outcome* failure : tally.failures) {
    QJsonObject entry{{"port", QString::fromStdString(failure->port)},
                      {"exit", failure->exitStatus},
                      {"message", QString::fromStdString(failure->message.text)},
                      {"detail", QString::fromStdString(failure->detail)}};
    // The board key is left out when the board number is not positive. The tally's total seconds
    // never appear in the summary.
    if (failure->board > 0) entry["board"] = failure->board;
    failures.append(entry);
  }
  QJsonArray perPort;
  for (const auto& [port, portTally] : ports) {
    perPort.append(QJsonObject{{"port", QString::fromStdString(port)},
                               {"programmed", portTally.programmed},
                               {"failed", portTally.failed},
                               {"interrupted", portTally.interrupted},
                               {"seconds_per_board", SecondsPerBoard(portTally)}});
  }
  return {{"event", "summary"},
          {"exit", status},
          {"programmed", tally.programmed},
          {"failed", tally.failed},
          {"interrupted", tally.interrupted},
          {"failures", failures},
          {"ports", perPort}};
}

}  // namespace qvr::cli
