/*
 * Runs one board: ProgramBoard draws a serial number and times the download, and KeepBoard writes
 * the resulting outcome to the record and the receipt log.
 */
#include "run/BoardRun.h"

#include <chrono>

#include "run/Receipt.h"

namespace qvr::run {

Outcome ProgramBoard(Downloader& downloader, BoardRecord* record, const std::string& port,
                     const std::function<std::optional<Message>()>& takeMessage) {
  if (record) {
    // When TakeNumber gives an outcome, that outcome is returned and the download never runs.
    if (auto notStarted = record->TakeNumber()) return *notStarted;
  }
  const auto start = std::chrono::steady_clock::now();
  const ProgramResult result = downloader.ProgramDevice();
  // Only the download itself is timed; drawing the number and taking the message are not.
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  return OutcomeOf(downloader, port, result, takeMessage(), seconds.count());
}

bool KeepBoard(Outcome& outcome, const BoardTags& tags, BoardRecord* record, ReceiptLog* receipts,
               const FileFacts& file, const std::optional<PortDescription>& adapter, std::string& error) {
  outcome.tags = {
      .operatorName = tags.operatorName, .lot = tags.lot, .slot = tags.slot, .boardId = outcome.tags.boardId};
  // Both are tried even when the record fails, so a receipt is still written; the result is false
  // if either failed.
  const bool recorded = !record || record->Keep(outcome);
  const bool logged = !receipts || receipts->Append(ReceiptObject(outcome, file, adapter), error);
  return recorded && logged;
}

}  // namespace qvr::run
