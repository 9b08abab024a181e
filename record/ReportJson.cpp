/*
 * Builds the JSON form of a Report as one object: the total counts sit at the top level, with
 * arrays for hours, failures by phase and by place, ports and serial series. Every Count goes
 * through CountJson, so each carries programmed, failed (derived as boards less programmed and
 * interrupted), interrupted and a yield rounded to one decimal. Times are written by LocalIsoText,
 * so each carries the local offset of its own instant.
 */
#include <QJsonArray>
#include <cmath>

#include "record/LocalTime.h"
#include "record/ReportViews.h"

namespace qvr::record {

namespace {

// Keeps one decimal place. For example, 97.456 becomes 974.56, is rounded to 975 and divided to
// 97.5.
double Rounded(double percent) { return std::round(percent * 10) / 10; }

QJsonObject CountJson(const Count& count) {
  return {{"boards", count.boards},
          {"programmed", count.ok},
          {"failed", count.Failed()},
          {"interrupted", count.interrupted},
          {"yield_percent", Rounded(count.Yield())}};
}

// `count`'s fields after those of `object`.
QJsonObject With(QJsonObject object, const Count& count) {
  const QJsonObject counts = CountJson(count);
  // insert replaces a key of the same name. None of the count keys (boards, programmed, failed,
  // interrupted, yield_percent) clash with the keys callers pass.
  for (auto field = counts.begin(); field != counts.end(); ++field) object.insert(field.key(), field.value());
  return object;
}

QJsonArray RangesJson(const std::vector<SerialRange>& ranges) {
  QJsonArray array;
  for (const SerialRange& range : ranges)
    array.append(QJsonObject{{"first", range.first}, {"last", range.last}});
  return array;
}

QJsonArray BlocksJson(const std::vector<SerialBlock>& blocks) {
  QJsonArray array;
  for (const SerialBlock& block : blocks) {
    array.append(QJsonObject{{"first", block.range.first},
                             {"last", block.range.last},
                             {"programmed", block.programmed},
                             {"failed", block.failed},
                             {"interrupted", block.interrupted},
                             {"unfinished", block.unfinished},
                             {"unused", block.unused}});
  }
  return array;
}

// Largest first, each with its share of all failures and the share of those
// up to it.
QJsonArray FailuresJson(const std::vector<FailurePlace>& failures) {
  // Shares are of the failures listed here, not of all boards. For example, places with 6, 3 and 1
  // failures give percents 60, 30 and 10, and cumulative percents 60, 90 and 100.
  int all = 0;
  for (const FailurePlace& place : failures) all += place.failed;
  QJsonArray array;
  int upTo = 0;
  for (const FailurePlace& place : failures) {
    upTo += place.failed;
    array.append(QJsonObject{{"phase", place.phase},
                             {"station", place.station},
                             {"slot", place.slot},
                             {"port", place.port},
                             {"failed", place.failed},
                             {"percent", Rounded(100.0 * place.failed / all)},
                             {"cumulative_percent", Rounded(100.0 * upTo / all)}});
  }
  return array;
}

QJsonArray SeriesJson(const std::vector<SeriesReport>& all) {
  QJsonArray array;
  for (const SeriesReport& series : all) {
    QJsonArray gaps;
    for (const SerialGap& gap : series.gaps) {
      gaps.append(QJsonObject{
          {"serial", gap.serial}, {"result", gap.result}, {"station", gap.station}, {"port", gap.port}});
    }
    // first and last are the lowest and highest numbers given for the program. The programmed
    // runs, blocks and gaps follow in the order ReadSeries produced them.
    array.append(QJsonObject{{"program_sha256", series.programSha256},
                             {"program_file", series.programFile},
                             {"first", series.used.first},
                             {"last", series.used.last},
                             {"programmed", RangesJson(series.programmed)},
                             {"blocks", BlocksJson(series.blocks)},
                             {"gaps", gaps}});
  }
  return array;
}

}  // namespace

QJsonObject ReportJson(const Report& report) {
  QJsonArray hours, phases, ports;
  // Each hour is named by its local start, such as "2024-05-01T10:00:00+02:00".
  for (const HourCount& hour : report.hours)
    hours.append(With({{"hour", LocalIsoText(hour.start)}}, hour.count));
  for (const PhaseFailures& phase : report.phases)
    phases.append(QJsonObject{{"phase", phase.phase}, {"failed", phase.failed}});
  for (const PortCount& port : report.ports)
    ports.append(With({{"station", port.station}, {"port", port.port}}, port.count));
  // since is null when the report covers every board.
  QJsonObject object =
      With({{"event", "report"},
            {"target", report.target},
            {"since", report.since.isValid() ? QJsonValue(LocalIsoText(report.since)) : QJsonValue()},
            {"unfinished", report.unfinished}},
           report.total);
  // FirstTries leaves interrupted tries out and fills the interrupted column with 0. So only
  // boards, programmed and yield are written here, the failures being boards less programmed.
  object["first_pass"] = QJsonObject{{"boards", report.firstPass.boards},
                                     {"programmed", report.firstPass.ok},
                                     {"yield_percent", Rounded(report.firstPass.Yield())}};
  object["hours"] = hours;
  object["failures_by_phase"] = phases;
  object["failures_by_place"] = FailuresJson(report.failures);
  object["ports"] = ports;
  object["series"] = SeriesJson(report.series);
  return object;
}

}  // namespace qvr::record
