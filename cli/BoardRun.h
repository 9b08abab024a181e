#pragma once

#include <functional>
#include <optional>
#include <string>

#include "cli/Outcome.h"
#include "cli/RunRecord.h"

namespace qvr::cli {

// One board on `port`: its serial number from `record` first, when the run
// keeps one, then the download, timed. `takeMessage` gives the message the
// download ended with.
Outcome ProgramBoard(Downloader& downloader, BoardRecord* record, const std::string& port,
                     const std::function<std::optional<Message>()>& takeMessage);

}  // namespace qvr::cli
