#include <cstdio>
#include <vector>

#include "record/ReportViews.h"

namespace qvr::record {

namespace {

using Table = std::vector<std::vector<std::string>>;

// A value from the record as one line: a station or file name may hold anything.
std::string Printable(const QString& text) {
  std::string line;
  for (const char c : text.toStdString()) {
    if (c == '\n') {
      line += "\\n";
    } else {
      line += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
    }
  }
  return line;
}

std::string Percent(double value) {
  char text[16];
  std::snprintf(text, sizeof text, "%.1f %%", value);
  return text;
}

std::vector<std::string> CountCells(const Count& count) {
  return {std::to_string(count.boards), std::to_string(count.ok), std::to_string(count.Failed()),
          Percent(count.Yield())};
}

// The first `textColumns` columns left-aligned, numbers right-aligned, under the header row.
void PrintTable(const Table& table, std::size_t textColumns, std::ostream& out) {
  std::vector<std::size_t> widths;
  for (const auto& row : table) {
    widths.resize(std::max(widths.size(), row.size()));
    for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
  }
  for (const auto& row : table) {
    std::string line;
    for (std::size_t i = 0; i < row.size(); ++i) {
      const std::string pad(widths[i] - row[i].size(), ' ');
      line += "  " + (i < textColumns ? row[i] + pad : pad + row[i]);
    }
    while (line.ends_with(' ')) line.pop_back();
    out << line << '\n';
  }
}

void PrintTotals(const Report& report, std::ostream& out) {
  out << "Record " << Printable(report.target) << ": "
      << (report.since.isValid() ? "boards started since " + report.since.toString(Qt::ISODate).toStdString()
                                 : std::string("every board"))
      << '\n'
      << report.total.boards << " boards: " << report.total.ok << " programmed, " << report.total.Failed()
      << " failed, yield " << Percent(report.total.Yield()) << '\n';
  if (report.unfinished > 0) {
    out << report.unfinished
        << " unfinished: still running, or their station stopped before it wrote the receipt\n";
  }
}

void PrintCounts(const Report& report, std::ostream& out) {
  Table hours{{"hour (UTC)", "boards", "programmed", "failed", "yield"}};
  for (const HourCount& hour : report.hours) {
    hours.push_back({Printable(hour.hour)});
    const auto cells = CountCells(hour.count);
    hours.back().insert(hours.back().end(), cells.begin(), cells.end());
  }
  out << "\nBoards per hour\n";
  PrintTable(hours, 1, out);

  Table phases{{"phase", "failed"}};
  for (const PhaseFailures& phase : report.phases)
    phases.push_back({Printable(phase.phase), std::to_string(phase.failed)});
  out << "\nFailures by phase\n";
  if (report.phases.empty()) {
    out << "  none\n";
  } else {
    PrintTable(phases, 1, out);
  }

  Table ports{{"station", "port", "boards", "programmed", "failed", "yield"}};
  for (const PortCount& port : report.ports) {
    ports.push_back({Printable(port.station), Printable(port.port)});
    const auto cells = CountCells(port.count);
    ports.back().insert(ports.back().end(), cells.begin(), cells.end());
  }
  out << "\nBy station and port\n";
  PrintTable(ports, 2, out);
}

void PrintSeries(const Report& report, std::ostream& out) {
  if (report.series.empty()) return;
  out << "\nSerial numbers\n";
  for (const SeriesReport& series : report.series) {
    out << "  " << Printable(series.programFile) << " (sha256 " << series.programSha256.left(16).toStdString()
        << "...): used " << RangesText({series.used}) << "; programmed "
        << (series.programmed.empty() ? std::string("none") : RangesText(series.programmed)) << '\n';
    for (const SerialGap& gap : series.gaps) {
      out << "    gap " << gap.serial << ": " << Printable(gap.result) << " on " << Printable(gap.station)
          << " " << Printable(gap.port) << '\n';
    }
  }
}

}  // namespace

std::string RangesText(const std::vector<SerialRange>& ranges) {
  std::string text;
  for (const SerialRange& range : ranges) {
    if (!text.empty()) text += ", ";
    text += std::to_string(range.first);
    if (range.last != range.first) text += "-" + std::to_string(range.last);
  }
  return text;
}

void PrintReport(const Report& report, std::ostream& out) {
  PrintTotals(report, out);
  PrintCounts(report, out);
  PrintSeries(report, out);
}

}  // namespace qvr::record
