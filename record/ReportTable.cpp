/*
 * Renders a Report as plain-text tables: PrintReport writes the totals, boards per hour, failures
 * by phase, the top failure places, per-port counts and the serial series, in that order. Each
 * section builds a Table of string rows, header first, and hands it to PrintTable to align.
 * Printable, Percent and RangesText turn record values into one-line text.
 */
#include <cstdio>
#include <vector>

#include "record/LocalTime.h"
#include "record/ReportText.h"
#include "record/ReportViews.h"

namespace qvr::record {

namespace {

using Table = std::vector<std::vector<std::string>>;

// Places of failure shown before the rest are only counted.
constexpr std::size_t ShownPlaces = 10;

// The five numeric cells, in the column order that PrintHours and PrintPorts share after their own
// text columns.
std::vector<std::string> CountCells(const Count& count) {
  return {std::to_string(count.boards), std::to_string(count.ok), std::to_string(count.Failed()),
          std::to_string(count.interrupted), Percent(count.Yield())};
}

// The first `textColumns` columns left-aligned, numbers right-aligned, under the header row.
void PrintTable(const Table& table, std::size_t textColumns, std::ostream& out) {
  // Each column is as wide as its widest cell in any row, header included; widths grows when a row
  // is longer than those before it.
  std::vector<std::size_t> widths;
  for (const auto& row : table) {
    widths.resize(std::max(widths.size(), row.size()));
    for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
  }
  for (const auto& row : table) {
    std::string line;
    for (std::size_t i = 0; i < row.size(); ++i) {
      const std::string pad(widths[i] - row[i].size(), ' ');
      // Two spaces lead each cell; text is padded on the right and numbers on the left, so "3"
      // under "failed" prints as five spaces and 3.
      line += "  " + (i < textColumns ? row[i] + pad : pad + row[i]);
    }
    while (line.ends_with(' ')) line.pop_back();
    out << line << '\n';
  }
}

void PrintTotals(const Report& report, std::ostream& out) {
  const Count& total = report.total;
  // The interrupted count is printed only when nonzero, and the text says it is left out of the
  // yield.
  out << "Record " << Printable(report.target) << ": "
      << (report.since.isValid() ? "boards started since " + LocalMinuteText(report.since).toStdString()
                                 : std::string("every board"))
      << '\n'
      << total.boards << " boards: " << total.ok << " programmed, " << total.Failed() << " failed, "
      << (total.interrupted > 0 ? std::to_string(total.interrupted) + " interrupted (not in the yield), "
                                : std::string())
      << "yield " << Percent(total.Yield()) << '\n';
  // Omitted when no board counts toward the first-pass yield, so a yield of zero boards is never
  // shown.
  if (report.firstPass.boards > 0) {
    out << "First-pass yield " << Percent(report.firstPass.Yield()) << ": " << report.firstPass.ok << " of "
        << report.firstPass.boards << " boards programmed on their first try\n";
  }
  if (report.unfinished > 0) {
    out << report.unfinished
        << " unfinished: still running, or their station stopped before it wrote the receipt\n";
  }
}

void PrintHours(const Report& report, std::ostream& out) {
  Table hours{{"hour (local time)", "boards", "programmed", "failed", "interrupted", "yield"}};
  for (const HourCount& hour : report.hours) {
    hours.push_back({LocalMinuteText(hour.start).toStdString()});
    const auto cells = CountCells(hour.count);
    hours.back().insert(hours.back().end(), cells.begin(), cells.end());
  }
  out << "\nBoards per hour\n";
  PrintTable(hours, 1, out);
}

void PrintPhases(const Report& report, std::ostream& out) {
  Table phases{{"phase", "failed"}};
  for (const PhaseFailures& phase : report.phases)
    phases.push_back({Printable(phase.phase), std::to_string(phase.failed)});
  out << "\nFailures by phase\n";
  // An empty phase list prints none instead of a bare header.
  if (report.phases.empty()) {
    out << "  none\n";
  } else {
    PrintTable(phases, 1, out);
  }
}

// The places with the most failures first, each with its share and the share up to it.
void PrintFailurePlaces(const Report& report, std::ostream& out) {
  // Not even the heading is printed when no place failed.
  if (report.failures.empty()) return;
  int all = 0;
  for (const FailurePlace& place : report.failures) all += place.failed;
  Table places{{"phase", "station", "slot", "port", "failed", "share", "cumulative"}};
  int upTo = 0;
  for (const FailurePlace& place : report.failures) {
    // upTo and all count every place, shown or not: failures of 6, 3 and 1 give shares of 60, 30
    // and 10 % and cumulative values of 60, 90 and 100 %.
    upTo += place.failed;
    // places includes the header, so it stops growing after ShownPlaces data rows.
    if (places.size() > ShownPlaces) continue;
    places.push_back({Printable(place.phase), Printable(place.station), Printable(place.slot),
                      Printable(place.port), std::to_string(place.failed),
                      Percent(100.0 * place.failed / all), Percent(100.0 * upTo / all)});
  }
  out << "\nFailures by phase and place, most first\n";
  PrintTable(places, 4, out);
  if (report.failures.size() > ShownPlaces) {
    int rest = 0;
    // rest sums exactly the places that the loop above skipped.
    for (std::size_t i = ShownPlaces; i < report.failures.size(); ++i) rest += report.failures[i].failed;
    out << "  and " << report.failures.size() - ShownPlaces << " more places with " << rest << " failures\n";
  }
}

void PrintPorts(const Report& report, std::ostream& out) {
  Table ports{{"station", "port", "boards", "programmed", "failed", "interrupted", "yield"}};
  for (const PortCount& port : report.ports) {
    ports.push_back({Printable(port.station), Printable(port.port)});
    const auto cells = CountCells(port.count);
    ports.back().insert(ports.back().end(), cells.begin(), cells.end());
  }
  out << "\nBy station and port\n";
  PrintTable(ports, 2, out);
}

}  // namespace

std::string Printable(const QString& text) {
  std::string line;
  // The cast keeps UTF-8 bytes from 0x80 up, which are negative as signed char, out of the
  // control-character test.
  for (const char c : text.toStdString()) {
    if (c == '\n') {
      // A newline becomes a backslash and n so the value stays on one line; other control bytes
      // and DEL become ?.
      line += "\\n";
    } else {
      line += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
    }
  }
  return line;
}

std::string Percent(double value) {
  char text[16];
  // For example, 66.666 gives "66.7 %".
  std::snprintf(text, sizeof text, "%.1f %%", value);
  return text;
}

std::string RangesText(const std::vector<SerialRange>& ranges) {
  std::string text;
  for (const SerialRange& range : ranges) {
    if (!text.empty()) text += ", ";
    text += std::to_string(range.first);
    // {1,7} and {9,9} give "1-7, 9".
    if (range.last != range.first) text += "-" + std::to_string(range.last);
  }
  return text;
}

void PrintReport(const Report& report, std::ostream& out) {
  PrintTotals(report, out);
  PrintHours(report, out);
  PrintPhases(report, out);
  PrintFailurePlaces(report, out);
  PrintPorts(report, out);
  PrintSeries(report, out);
}

}  // namespace qvr::record
