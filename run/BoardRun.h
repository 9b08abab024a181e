#pragma once

#include <functional>
#include <optional>
#include <string>

#include "run/FileFacts.h"
#include "run/Outcome.h"
#include "run/ReceiptLog.h"
#include "run/RecordSession.h"

namespace qvr::run {

// One board on `port`: its serial number from `record` first, when the run
// keeps one, then the download, timed. `takeMessage` gives the message the
// download ended with.
Outcome ProgramBoard(Downloader& downloader, BoardRecord* record, const std::string& port,
                     const std::function<std::optional<Message>()>& takeMessage);

// The board's end kept: its row in `record`, which gives the outcome its
// serial number, then its receipt in `receipts`; either may be null. Both
// carry the line's `tags` (who, the lot, the slot) and the label the fixture
// scanned from the board. False when either could not be kept: no board may
// be programmed after it. The log's failure is in `error` (naming the log and
// the system's reason); the record tells its own.
bool KeepBoard(Outcome& outcome, const BoardTags& tags, BoardRecord* record, ReceiptLog* receipts,
               const FileFacts& file, const std::optional<PortDescription>& adapter, std::string& error);

}  // namespace qvr::run
