#include <algorithm>
#include <cstdio>
#include <sstream>

#include "record/ReportViews.h"

namespace qvr::record {

namespace {

constexpr int Left = 50;    // room for the board counts
constexpr int Right = 50;   // room for the yield's percent
constexpr int Top = 40;     // room for the title
constexpr int Bottom = 70;  // room for the hours, written upwards
constexpr int PlotHeight = 220;
constexpr int BarPitch = 24;

std::string Escaped(const QString& text) { return text.toHtmlEscaped().toStdString(); }

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// The bars of boards per hour, programmed in green over failed in red.
void Bars(const Report& report, int most, std::ostream& svg) {
  int x = Left + 4;
  for (const HourCount& hour : report.hours) {
    const double failed = PlotHeight * hour.count.Failed() / static_cast<double>(most);
    const double ok = PlotHeight * hour.count.ok / static_cast<double>(most);
    const double base = Top + PlotHeight;
    svg << "<rect x='" << x << "' y='" << Number(base - ok) << "' width='" << BarPitch - 6 << "' height='"
        << Number(ok) << "' fill='#4a9a4a'/>\n"
        << "<rect x='" << x << "' y='" << Number(base - ok - failed) << "' width='" << BarPitch - 6
        << "' height='" << Number(failed) << "' fill='#c84040'/>\n"
        << "<text x='" << x + 12 << "' y='" << base + 8 << "' transform='rotate(-60 " << x + 12 << " "
        << base + 8 << ")' text-anchor='end'>" << Escaped(hour.hour) << "</text>\n";
    x += BarPitch;
  }
}

// The yield of each hour as a line on the right-hand scale, 0 to 100 %.
void YieldLine(const Report& report, std::ostream& svg) {
  svg << "<polyline fill='none' stroke='#2050b0' stroke-width='2' points='";
  int x = Left + 4 + (BarPitch - 6) / 2;
  for (const HourCount& hour : report.hours) {
    svg << x << "," << Number(Top + PlotHeight * (1 - hour.count.Yield() / 100)) << " ";
    x += BarPitch;
  }
  svg << "'/>\n";
}

}  // namespace

std::string ReportSvg(const Report& report) {
  int most = 1;
  for (const HourCount& hour : report.hours) most = std::max(most, hour.count.boards);
  const int width = std::max(420, Left + Right + 8 + BarPitch * static_cast<int>(report.hours.size()));
  const int height = Top + PlotHeight + Bottom;
  std::ostringstream svg;
  svg << "<svg xmlns='http://www.w3.org/2000/svg' width='" << width << "' height='" << height
      << "' font-family='sans-serif' font-size='11'>\n"
      << "<rect width='100%' height='100%' fill='white'/>\n"
      << "<text x='" << Left << "' y='18' font-size='13'>Boards per hour (bars: programmed, failed) and yield"
      << " (line), " << Escaped(report.target) << "</text>\n"
      << "<line x1='" << Left << "' y1='" << Top << "' x2='" << Left << "' y2='" << Top + PlotHeight
      << "' stroke='black'/>\n"
      << "<line x1='" << Left << "' y1='" << Top + PlotHeight << "' x2='" << width - Right << "' y2='"
      << Top + PlotHeight << "' stroke='black'/>\n"
      << "<text x='" << Left - 4 << "' y='" << Top + 4 << "' text-anchor='end'>" << most << "</text>\n"
      << "<text x='" << Left - 4 << "' y='" << Top + PlotHeight << "' text-anchor='end'>0</text>\n"
      << "<text x='" << width - Right + 4 << "' y='" << Top + 4 << "'>100 %</text>\n"
      << "<text x='" << width - Right + 4 << "' y='" << Top + PlotHeight << "'>0 %</text>\n";
  Bars(report, most, svg);
  YieldLine(report, svg);
  svg << "</svg>\n";
  return svg.str();
}

}  // namespace qvr::record
