/*
 * Draws a report's hourly chart as SVG text. Each hour gets a bar of programmed, failed and
 * interrupted boards stacked from zero on a left scale up to the busiest hour, and its yield as a
 * point on a right scale. ReportSvg first gathers a Content of axis places, yield scale and
 * labels. Place then sizes a Frame from text widths. The drawing steps then write elements in
 * order, later ones over earlier: heading, legend, grid and axes, bars, breaks, yield marks. Hours
 * sit at the places PlaceHours gives in content.axis, and each of its breaks is drawn across the
 * axis.
 */
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <sstream>

#include "record/ChartScales.h"
#include "record/LocalTime.h"
#include "record/ReportViews.h"
#include "record/SvgText.h"

namespace qvr::record {

namespace {

constexpr int Margin = 12;
constexpr int TitlePx = 13;
constexpr int LineGap = 18;  // from one baseline of the heading to the next
constexpr int PlotHeight = 220;
constexpr int BarPitch = 24;
// Six pixels of the pitch are left between neighbouring bars.
constexpr int BarWidth = 18;
constexpr int TickGap = 6;      // between an axis and its labels
// With fewer places the plot is still eight pitches, 192 px, wide.
constexpr int LeastPlaces = 8;  // so that a chart of one hour still has room for its axes
constexpr double Swatch = 10;
// Where a text's glyphs reach above and below its baseline, in ems.
constexpr double AscentEm = 0.8;
constexpr double DescentEm = 0.25;
// The middle of a digit above its baseline, in ems: where a tick's label meets its tick.
constexpr double MiddleEm = 0.35;

constexpr char ProgrammedColour[] = "#4a9a4a";
constexpr char FailedColour[] = "#c84040";
constexpr char InterruptedColour[] = "#e0a030";
constexpr char YieldColour[] = "#2050b0";

struct LegendItem {
  const char* text;
  const char* colour;
  bool line;  // a line with a point, as the yield is drawn; else a swatch, as a bar
};
constexpr LegendItem Legend[] = {{"programmed", ProgrammedColour, false},
                                 {"failed", FailedColour, false},
                                 {"interrupted", InterruptedColour, false},
                                 {"yield, right scale", YieldColour, true}};
constexpr double LegendSpacing = 16;

// What the chart shows, before anything is placed.
struct Content {
  TimeAxis axis;
  YieldScale yield;
  // This starts at 1, so bar heights never divide by zero and an empty report still has a left
  // scale.
  int most = 1;  // boards in the busiest hour
  QString title;
  QString span;
  QStringList hourLabels;
};

// Where the plot lies in the drawing.
struct Frame {
  double left = 0;
  double top = 0;
  double plotWidth = 0;
  double width = 0;
  double height = 0;

  double Base() const { return top + PlotHeight; }
  double Right() const { return left + plotWidth; }
  // Place 0 is centred half a pitch in, at left + 12.
  double Centre(int place) const { return left + (place + 0.5) * BarPitch; }
  double YieldY(double percent, const YieldScale& scale) const {
    // scale.high maps to the top and scale.low to the base. For example, with low 80 and high 100,
    // a yield of 95 lies 220 × 5 / 20 = 55 px below the top.
    return top + PlotHeight * (scale.high - percent) / (scale.high - scale.low);
  }
};

QString Minute(const QDateTime& time) { return time.toLocalTime().toString("yyyy-MM-dd HH:mm"); }

// "2024-05-01 10:00 to 2024-05-02 18:00, local time UTC+02:00".
QString SpanText(const Report& report, const QStringList& offsets) {
  if (report.hours.empty()) return "No boards";
  // The span ends an hour after the last hour's start. Offsets are joined as "UTC+01:00 and
  // UTC+02:00".
  return Minute(report.hours.front().start) + " to " + Minute(report.hours.back().start.addSecs(3600)) +
         ", local time UTC" + offsets.join(" and UTC");
}

Content Contents(const Report& report) {
  Content content{.axis = PlaceHours(report.hours),
                  .yield = FitYield(report.hours),
                  .title = "Boards per hour and yield: " + report.target};
  QStringList offsets;
  for (const HourCount& hour : report.hours) {
    content.most = std::max(content.most, hour.count.boards);
    // Offsets are listed in the order they first appear.
    if (!offsets.contains(OffsetText(hour.start))) offsets << OffsetText(hour.start);
  }
  // Across a change of the clocks an hour's label says its offset: the same hour may come twice.
  for (const HourCount& hour : report.hours)
    content.hourLabels << Minute(hour.start) + (offsets.size() > 1 ? " " + OffsetText(hour.start) : "");
  content.span = SpanText(report, offsets);
  return content;
}

double LegendWidth() {
  double width = 0;
  for (const LegendItem& item : Legend) width += Swatch + 4 + TextWidth(item.text) + LegendSpacing;
  return width;
}

Frame Place(const Content& content) {
  Frame frame;
  // The left edge leaves room for the widest left label, which is the busiest hour's count.
  frame.left = Margin + TextWidth(QString::number(content.most)) + TickGap;
  // The title, span and legend baselines each lie one LineGap apart, and the plot starts a LineGap
  // below the legend.
  frame.top = Margin + TitlePx + 3 * LineGap;
  frame.plotWidth = std::max(content.axis.size, LeastPlaces) * BarPitch;
  double labels = 0;
  for (const QString& label : content.hourLabels) labels = std::max(labels, TextWidth(label));
  // The right margin is sized for the label of 100 percent, taken as the widest yield label.
  const double right = TickGap + TextWidth(YieldText(100, content.yield)) + Margin;
  // The width is whichever is largest of the plot with its right labels, the title, the span and
  // the legend, rounded up to whole pixels.
  frame.width = std::ceil(std::max({frame.Right() + right, 2 * Margin + TextWidth(content.title, TitlePx),
                                    2 * Margin + TextWidth(content.span), 2 * Margin + LegendWidth()}));
  // Hour labels are drawn turned upright, so the widest label's text width becomes height below
  // the axis.
  frame.height = std::ceil(frame.Base() + TickGap + labels + Margin);
  return frame;
}

void Heading(const Content& content, std::ostream& svg) {
  svg << "<text x='" << Margin << "' y='" << Margin + TitlePx << "' font-size='" << TitlePx << "'>"
      << Escaped(content.title) << "</text>\n"
      << "<text x='" << Margin << "' y='" << Margin + TitlePx + LineGap << "'>" << Escaped(content.span)
      << "</text>\n";
}

void LegendRow(std::ostream& svg) {
  const double baseline = Margin + TitlePx + 2 * LineGap;
  // Swatches and the yield line are centred on the middle of the legend text's digits rather than
  // on its baseline.
  const double middle = baseline - FontPx * MiddleEm;
  double x = Margin;
  for (const LegendItem& item : Legend) {
    if (item.line) {
      svg << "<line x1='" << Number(x) << "' y1='" << Number(middle) << "' x2='" << Number(x + Swatch)
          << "' y2='" << Number(middle) << "' stroke='" << item.colour << "' stroke-width='2'/>\n"
          << "<circle cx='" << Number(x + Swatch / 2) << "' cy='" << Number(middle) << "' r='3' fill='"
          << item.colour << "'/>\n";
    } else {
      svg << "<rect x='" << Number(x) << "' y='" << Number(middle - Swatch / 2) << "' width='" << Swatch
          << "' height='" << Swatch << "' fill='" << item.colour << "'/>\n";
    }
    svg << "<text x='" << Number(x + Swatch + 4) << "' y='" << Number(baseline) << "'>" << item.text
        << "</text>\n";
    // This advance matches LegendWidth, so the row fits the width Place allowed.
    x += Swatch + 4 + TextWidth(item.text) + LegendSpacing;
  }
}

// A tick's label at `x`, the middle of its glyphs at `y`.
void TickLabel(double x, double y, const QString& text, const char* anchor, std::ostream& svg) {
  svg << "<text x='" << Number(x) << "' y='" << Number(y + FontPx * MiddleEm) << "' text-anchor='" << anchor
      << "'>" << Escaped(text) << "</text>\n";
}

void Axes(const Frame& frame, const Content& content, std::ostream& svg) {
  const YieldScale& scale = content.yield;
  // Half a step of slack keeps the top tick from being lost to rounding as steps accumulate. For
  // example, low 80, step 5 and high 100 give five lines, from 80 to 100.
  for (double tick = scale.low; tick <= scale.high + scale.step / 2; tick += scale.step) {
    const double y = frame.YieldY(tick, scale);
    svg << "<line x1='" << Number(frame.left) << "' y1='" << Number(y) << "' x2='" << Number(frame.Right())
        << "' y2='" << Number(y) << "' stroke='#dddddd'/>\n";
    TickLabel(frame.Right() + TickGap, y, YieldText(tick, scale), "start", svg);
  }
  // The left scale is labelled only at its ends: the busiest hour's count at the top and 0 at the
  // base.
  TickLabel(frame.left - TickGap, frame.top, QString::number(content.most), "end", svg);
  TickLabel(frame.left - TickGap, frame.Base(), "0", "end", svg);
  // The path draws the left, bottom and right sides, leaving the top of the plot open.
  svg << "<path d='M" << Number(frame.left) << " " << Number(frame.top) << " V" << Number(frame.Base())
      << " H" << Number(frame.Right()) << " V" << Number(frame.top) << "' fill='none' stroke='black'/>\n";
}

// Text turned to read upwards, anchored at `y`, its glyphs centred on `x`.
void UprightText(double x, double y, const QString& text, const char* anchor, std::ostream& svg) {
  // A rotated text's x is its baseline, so it is moved right by half the glyph height. With an
  // ascent of 0.8 em and a descent of 0.25 em, that is 0.275 em, which centres the glyphs on x.
  const double baseline = x + FontPx * (AscentEm - DescentEm) / 2;
  svg << "<text x='" << Number(baseline) << "' y='" << Number(y) << "' transform='rotate(-90 "
      << Number(baseline) << " " << Number(y) << ")' text-anchor='" << anchor << "'>" << Escaped(text)
      << "</text>\n";
}

void Bars(const Report& report, const Frame& frame, const Content& content, std::ostream& svg) {
  for (std::size_t i = 0; i < report.hours.size(); ++i) {
    const Count& count = report.hours[i].count;
    // places[i] is the axis place of report.hours[i], which is why both are indexed together.
    const double centre = frame.Centre(content.axis.places[i]);
    svg << "<g class='hour'><title>" << Escaped(content.hourLabels[i]) << ": " << count.boards << " boards, "
        << count.ok << " programmed, " << count.Failed() << " failed, " << count.interrupted
        << " interrupted</title>\n";
    double top = frame.Base();
    for (const auto& [boards, colour] :
         {std::pair{count.ok, ProgrammedColour}, std::pair{count.Failed(), FailedColour},
          std::pair{count.interrupted, InterruptedColour}}) {
      // Segments stack upward in the order programmed, failed, interrupted, each scaled to the
      // busiest hour. For example, with most 40, 10 programmed boards take 55 px.
      const double height = PlotHeight * boards / static_cast<double>(content.most);
      top -= height;
      svg << "<rect x='" << Number(centre - BarWidth / 2.0) << "' y='" << Number(top) << "' width='"
          << BarWidth << "' height='" << Number(height) << "' fill='" << colour << "'/>\n";
    }
    svg << "</g>\n";
    // Read from the bottom up, its end at the axis.
    UprightText(centre, frame.Base() + TickGap, content.hourLabels[i], "end", svg);
  }
}

// A stretch without boards: the axis broken, and how long it was.
void Breaks(const Frame& frame, const Content& content, std::ostream& svg) {
  for (const TimeAxis::Break& gap : content.axis.breaks) {
    // A break covers BreakPlaces places, inset 4 px at each side. The white strip hides the axis
    // under it, and a pair of slashes marks each end.
    const double from = frame.left + gap.place * BarPitch + 4;
    const double to = from + BreakPlaces * BarPitch - 8;
    const double base = frame.Base();
    svg << "<g class='break'><rect x='" << Number(from) << "' y='" << Number(base - 4) << "' width='"
        << Number(to - from) << "' height='8' fill='white'/>\n"
        << "<path d='";
    for (const double x : {from - 2, from + 2, to - 2, to + 2})
      svg << "M" << Number(x - 3) << " " << Number(base + 6) << " L" << Number(x + 3) << " "
          << Number(base - 6) << " ";
    svg << "' stroke='black' stroke-width='1.5'/>\n";
    // The break's label reads upward from just above the axis.
    UprightText((from + to) / 2, base - TickGap, QString::number(gap.hours) + " h without boards", "start",
                svg);
    svg << "</g>\n";
  }
}

// Each hour's yield is a point, joined to the next hour's when that follows at once.
void YieldMarks(const Report& report, const Frame& frame, const Content& content, std::ostream& svg) {
  std::vector<std::string> points;
  // Starting at -2 makes sure the first place drawn never counts as following the one before it.
  int last = -2;
  const auto endLine = [&] {
    if (points.size() > 1) {
      svg << "<polyline fill='none' stroke='" << YieldColour << "' stroke-width='2' points='";
      for (const std::string& point : points) svg << point << " ";
      svg << "'/>\n";
    }
    points.clear();
  };
  for (std::size_t i = 0; i < report.hours.size(); ++i) {
    const Count& count = report.hours[i].count;
    // An hour with only interrupted boards has no yield, so it gets no point and splits the line.
    if (count.ok + count.Failed() == 0) continue;
    const int place = content.axis.places[i];
    // A place that does not follow at once ends the current line. A lone point keeps its circle
    // but gets no polyline.
    if (place != last + 1) endLine();
    last = place;
    const double x = frame.Centre(place), y = frame.YieldY(count.Yield(), content.yield);
    points.push_back(Number(x) + "," + Number(y));
    svg << "<circle class='yield' cx='" << Number(x) << "' cy='" << Number(y) << "' r='3.5' fill='"
        << YieldColour << "'><title>" << Escaped(content.hourLabels[i]) << ": yield "
        << Escaped(QString::number(count.Yield(), 'f', 1)) << " %</title></circle>\n";
  }
  endLine();
}

}  // namespace

std::string ReportSvg(const Report& report) {
  const Content content = Contents(report);
  const Frame frame = Place(content);
  std::ostringstream svg;
  svg << "<svg xmlns='http://www.w3.org/2000/svg' width='" << frame.width << "' height='" << frame.height
      << "' viewBox='0 0 " << frame.width << " " << frame.height << "' font-family='sans-serif' font-size='"
      << FontPx << "'>\n"
      << "<title>" << Escaped(content.title) << "</title>\n"
      << "<rect width='100%' height='100%' fill='white'/>\n";
  Heading(content, svg);
  LegendRow(svg);
  Axes(frame, content, svg);
  Bars(report, frame, content, svg);
  Breaks(frame, content, svg);
  YieldMarks(report, frame, content, svg);
  // An empty report still gets its frame and axes, with this message centred in the plot.
  if (report.hours.empty())
    svg << "<text x='" << Number((frame.left + frame.Right()) / 2) << "' y='"
        << Number(frame.top + PlotHeight / 2.0) << "' text-anchor='middle'>No boards</text>\n";
  svg << "</svg>\n";
  return svg.str();
}

}  // namespace qvr::record
