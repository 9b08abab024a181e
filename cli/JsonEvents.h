#pragma once

#include <QJsonObject>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/Outcome.h"
#include "cli/Tally.h"
#include "ports/AdapterLatency.h"
#include "ports/PortInfo.h"

namespace qvr::cli {

// Every JSON object qvr-program writes: the events of --json, one a line,
// each with its "event", and the receipts of --log. The README lists their
// fields; scripts rely on them.

// `message`: a message the window would show.
QJsonObject MessageObject(const std::string& port, const Message& message);
// `phase`: a download enters `phase`, which has `steps` steps or none.
QJsonObject PhaseObject(const std::string& port, Phase phase, int steps);
// `progress`: `done` of `total` steps of `phase`.
QJsonObject ProgressObject(const std::string& port, Phase phase, int done, int total);
// `result`: how one download ended.
QJsonObject ResultObject(const Outcome& outcome, const FileFacts& file);
// `summary`: how the downloads of several ports, or the boards of a station, ended.
QJsonObject SummaryObject(const Tally& tally, int status,
                          const std::vector<std::pair<std::string, Tally>>& ports);

// `latency`: the USB adapter of `port` holds every reply back; `advice` says what it costs.
QJsonObject LatencyObject(const std::string& port, const AdapterLatency& latency, const std::string& advice);
// `receipt-error`: a board's receipt could not be written to the --log file.
QJsonObject ReceiptErrorObject(const std::string& port, const std::string& error);

// The receipt of one board for --log.
QJsonObject ReceiptObject(const Outcome& outcome, const FileFacts& file,
                          const std::optional<PortDescription>& adapter);

}  // namespace qvr::cli
