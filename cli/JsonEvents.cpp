/*
 * Builds the JSON objects of the --json event stream. There is one function per event kind, and
 * each object carries an "event" key naming it. Text is converted from std::string as UTF-8.
 * Optional fields are left out when absent rather than written as null: a message's port, a
 * phase's total, and a result's or failure's board and serial.
 */
#include "cli/JsonEvents.h"

#include <QJsonArray>
#include <cmath>

#include "download/Wire.h"
#include "run/FailureDetail.h"

namespace qvr::cli {

namespace {

// Rounds to whole milliseconds, so 1.23456 becomes 1.235. This keeps the printed seconds short.
double Rounded(double seconds) { return std::round(seconds * 1000) / 1000; }

QString Text(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

QJsonObject MessageObject(const std::string& port, const Message& message) {
  QJsonObject object{
      {"event", "message"},
      {"text", Text(message.text)},
      {"caption", Text(message.caption)},
      {"icon", message.icon == MessageIcon::Error ? "error" : "information"},
  };
  // An empty port means the message belongs to no single download, so the key is omitted.
  if (!port.empty()) object["port"] = Text(port);
  return object;
}

QJsonObject LatencyObject(const std::string& port, const AdapterLatency& latency, const std::string& advice) {
  return {{"event", "latency"}, {"port", Text(port)}, {"timer_ms", latency.timerMs}, {"text", Text(advice)}};
}

QJsonObject ReceiptErrorObject(const std::string& port, const std::string& error) {
  return {{"event", "receipt-error"}, {"port", Text(port)}, {"error", Text(error)}};
}

QJsonObject PhaseObject(const std::string& port, Phase phase, int steps) {
  QJsonObject event{{"event", "phase"}, {"port", Text(port)}, {"phase", Text(run::PhaseKey(phase))}};
  // Phases without counted steps get no "total".
  if (steps > 0) event["total"] = steps;
  return event;
}

QJsonObject ProgressObject(const std::string& port, Phase phase, int done, int total) {
  return {{"event", "progress"},
          {"port", Text(port)},
          {"phase", Text(run::PhaseKey(phase))},
          {"done", done},
          {"total", total}};
}

QJsonObject ResultObject(const run::Outcome& outcome, const run::FileFacts& file) {
  const RunDetail& run = outcome.run;
  QJsonObject result{
      {"event", "result"},
      {"exit", outcome.exitStatus},
      {"message", Text(outcome.message.text)},
      {"detail", Text(outcome.detail)},
      {"phase", Text(run.phase ? run::PhaseKey(*run.phase) : "open")},
      {"port", Text(outcome.port)},
      {"file", Text(file.name)},
      {"sha256", Text(file.sha256)},
      {"records_sent", run.recordsSent},
      {"records_acknowledged", run.recordsAcknowledged},
      {"bytes_sent", static_cast<qint64>(run.bytesSent)},
      {"seconds", Rounded(outcome.seconds)},
      {"line_seconds", Rounded(LineTime(WireLine, run.bytesSent).count())},
  };
  // Board numbers count from 1, so 0 means no board number, and the key is omitted.
  if (outcome.board > 0) result["board"] = outcome.board;
  if (outcome.serial) result["serial"] = static_cast<qint64>(*outcome.serial);
  return result;
}

QJsonObject SummaryObject(const run::Tally& tally, int status,
                          const std::vector<std::pair<std::string, run::Tally>>& ports) {
  QJsonArray failures;
  // Each failure in the tally gets its own entry, with the same board and serial rules as a
  // result.
  for (const run::Outcome* failure : tally.failures) {
    QJsonObject entry{{"port", Text(failure->port)},
                      {"exit", failure->exitStatus},
                      {"message", Text(failure->message.text)},
                      {"detail", Text(failure->detail)}};
    if (failure->board > 0) entry["board"] = failure->board;
    if (failure->serial) entry["serial"] = static_cast<qint64>(*failure->serial);
    failures.append(entry);
  }
  QJsonArray perPort;
  // Per-port tallies keep the order of `ports`.
  for (const auto& [port, portTally] : ports) {
    perPort.append(QJsonObject{{"port", Text(port)},
                               {"programmed", portTally.programmed},
                               {"failed", portTally.failed},
                               {"interrupted", portTally.interrupted},
                               {"seconds_per_board", portTally.SecondsPerBoard()}});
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
