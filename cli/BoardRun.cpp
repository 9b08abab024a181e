/*
 * Programs one board and turns the timed download's result, the port and the final message into an
 * outcome through run::OutcomeOf.
 */
#include "cli/BoardRun.h"

#include <chrono>

namespace qvr::cli {

run::Outcome ProgramBoard(Downloader& downloader, BoardRecord* record, const std::string& port,
                          const std::function<std::optional<Message>()>& takeMessage) {
  if (record) {
    // When numbering returns an outcome, that outcome is returned and no download starts.
    if (auto notStarted = record->TakeNumber()) return *notStarted;
  }
  const auto start = std::chrono::steady_clock::now();
  const ProgramResult result = downloader.ProgramDevice();
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  return run::OutcomeOf(downloader, port, result, takeMessage(), seconds.count());
}

}  // namespace qvr::cli
