#pragma once

#include <QJsonObject>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ports/AdapterLatency.h"
#include "ports/PortInfo.h"
#include "run/FileFacts.h"
#include "run/Outcome.h"
#include "run/Tally.h"

namespace qvr::cli {

// The JSON objects of qvr-program's events (--json), one a line, each with
// its "event"; the receipts of --log are run/Receipt's. The README lists
// their fields; scripts rely on them.

// `message`: a message the window would show.
QJsonObject MessageObject(const std::string& port, const Message& message);
// `phase`: a download enters `phase`, which has `steps` steps or none.
QJsonObject PhaseObject(const std::string& port, Phase phase, int steps);
// `progress`: `done` of `total` steps of `phase`.
QJsonObject ProgressObject(const std::string& port, Phase phase, int done, int total);
// `result`: how one download ended.
QJsonObject ResultObject(const run::Outcome& outcome, const run::FileFacts& file);
// `summary`: how the downloads of several ports, or the boards of a station, ended.
QJsonObject SummaryObject(const run::Tally& tally, int status,
                          const std::vector<std::pair<std::string, run::Tally>>& ports);

// `latency`: the USB adapter of `port` holds every reply back; `advice` says what it costs.
QJsonObject LatencyObject(const std::string& port, const AdapterLatency& latency, const std::string& advice);
// `receipt-error`: a board's receipt could not be written to the --log file.
QJsonObject ReceiptErrorObject(const std::string& port, const std::string& error);

}  // namespace qvr::cli
