#pragma once

#include <functional>
#include <optional>
#include <string>

#include "cli/RunRecord.h"
#include "run/Outcome.h"

namespace qvr::cli {

// One board on `port`: its serial number from `record` first, when the run
// keeps one, then the download, timed. `takeMessage` gives the message the
// download ended with.
run::Outcome ProgramBoard(Downloader& downloader, BoardRecord* record, const std::string& port,
                          const std::function<std::optional<Message>()>& takeMessage);

}  // namespace qvr::cli
