// The report's chart read back as XML: every text inside the drawing for
// long titles, long dates and wide scripts; a stretch without boards drawn
// as a gap; the yield's axis fitted to the data; one hour's yield a point;
// a legend; and nothing fetched from outside the file.
#include <gtest/gtest.h>

#include <QXmlStreamReader>
#include <cmath>
#include <map>
#include <numbers>

#include "record/ReportViews.h"
#include "tests/support/LocalZone.h"

namespace qvr::record {
namespace {

// A text's room as a usual sans-serif takes it, in ems: digits are the
// widest of the Latin glyphs a label has (0.64 in DejaVu Sans); East Asian
// ideographs take a whole em.
constexpr double NarrowEm = 0.64;
constexpr double WideEm = 1.0;
// Ascent and descent put a text's box from y - 0.8·size to y + 0.25·size around its baseline; at
// size 10 and y = 50 that is 42 to 52.5.
constexpr double AscentEm = 0.8;
constexpr double DescentEm = 0.25;

// In SVG user units y grows downward, so top is less than bottom.
struct Box {
  double left, top, right, bottom;
};

struct Text {
  QString content;
  Box box;  // as drawn, after its rotation
};

// Parse gathers this from one chart: the viewBox's size, every text's box, one x for each hour of
// bars, the yield points, a count of break marks and the raw XML for text searches.
struct Chart {
  double width = 0;
  double height = 0;
  std::vector<Text> texts;
  std::vector<double> bars;         // the left edge of each hour's bars
  std::vector<double> yieldPoints;  // the height of each hour's yield
  // Counts start elements whose own class is break, when no earlier branch of Parse took them.
  int breaks = 0;
  std::string xml;
};

// Counts each UTF-16 unit from U+1100 up as a whole em and every other one at a digit's width, so
// Latin text is measured at its widest. For example, "10:00" at size 12 gives 5 × 0.64 × 12 =
// 38.4.
double Width(const QString& text, double size) {
  double ems = 0;
  for (const QChar c : text) ems += c.unicode() >= 0x1100 ? WideEm : NarrowEm;
  return ems * size;
}

// The corners of the text's box turned by `transform`'s rotate(ANGLE X Y), if any.
Box Turned(const Box& box, const QString& transform) {
  // A text without a rotate keeps its box unchanged; any other transform is ignored.
  if (!transform.startsWith("rotate(")) return box;
  // Drops "rotate(" and the closing parenthesis, then expects the angle and the centre separated
  // by single spaces.
  const QStringList values = transform.mid(7).chopped(1).split(' ');
  // Degrees to radians.
  const double angle = values.at(0).toDouble() * std::numbers::pi / 180;
  const double cx = values.at(1).toDouble(), cy = values.at(2).toDouble();
  // Starts from inverted extremes so that the first corner sets the box.
  Box turned{1e9, 1e9, -1e9, -1e9};
  for (const double x : {box.left, box.right}) {
    for (const double y : {box.top, box.bottom}) {
      // Rotation about (cx, cy) in y-down coordinates. For rotate(-90 100 100), the corner (110,
      // 100) goes to (100, 90), straight above the centre.
      const double tx = cx + (x - cx) * std::cos(angle) - (y - cy) * std::sin(angle);
      const double ty = cy + (x - cx) * std::sin(angle) + (y - cy) * std::cos(angle);
      turned = {std::min(turned.left, tx), std::min(turned.top, ty), std::max(turned.right, tx),
                std::max(turned.bottom, ty)};
    }
  }
  // The bounding box of the four turned corners, which encloses the turned text.
  return turned;
}

Text TextAt(const QXmlStreamAttributes& attributes, double size, const QString& content) {
  const double x = attributes.value("x").toDouble(), y = attributes.value("y").toDouble();
  const double width = Width(content, size);
  const auto anchor = attributes.value("text-anchor");
  // With text-anchor end the whole width lies left of x, and with middle half of it does; x = 100
  // and width 40 give left 60 and 80.
  const double left = anchor == u"end" ? x - width : anchor == u"middle" ? x - width / 2 : x;
  const Box box{left, y - AscentEm * size, left + width, y + DescentEm * size};
  return {content, Turned(box, attributes.value("transform").toString())};
}

// Walks the XML once with stacks of inherited font size and class. They grow on each start element
// and shrink on each end, so a text's size is its nearest ancestor's font-size and a rect's parent
// class is one below the top.
Chart Parse(const std::string& svg) {
  Chart chart{.xml = svg};
  QXmlStreamReader reader(QByteArray::fromStdString(svg));
  // Each stack starts with one entry, so back() and the parent lookup stay valid for the root
  // element.
  std::vector<double> sizes{16};  // a viewer's own size where the file sets none
  std::vector<QString> classes{""};
  while (!reader.atEnd()) {
    reader.readNext();
    if (reader.isEndElement()) {
      sizes.pop_back();
      classes.pop_back();
    }
    if (!reader.isStartElement()) continue;
    const QXmlStreamAttributes attributes = reader.attributes();
    // An element without font-size inherits its parent's.
    sizes.push_back(attributes.hasAttribute("font-size") ? attributes.value("font-size").toDouble()
                                                         : sizes.back());
    classes.push_back(attributes.value("class").toString());
    const auto name = reader.name();
    if (name == u"svg") {
      const QStringList view = attributes.value("viewBox").toString().split(' ');
      // The origin must be 0 0 for the bounds test to read 0 to width and 0 to height.
      EXPECT_EQ(view.mid(0, 2), (QStringList{"0", "0"}));
      chart.width = view.value(2).toDouble();
      chart.height = view.value(3).toDouble();
    } else if (name == u"text") {
      const double size = sizes.back();
      // readElementText consumes the text's end element, so the pop at the top of the loop never
      // runs for it and both stacks are popped here. A text with child elements makes the reader
      // fail, which the check after the loop reports.
      chart.texts.push_back(TextAt(attributes, size, reader.readElementText()));
      sizes.pop_back();
      classes.pop_back();
    } else if (name == u"rect" && classes.at(classes.size() - 2) == "hour" &&
               (chart.bars.empty() || chart.bars.back() != attributes.value("x").toDouble())) {
      chart.bars.push_back(attributes.value("x").toDouble());
    } else if (name == u"circle" && classes.back() == "yield") {
      // cy grows downward, so a higher yield has a smaller value.
      chart.yieldPoints.push_back(attributes.value("cy").toDouble());
      EXPECT_GE(attributes.value("r").toDouble(), 2) << "a point one can see";
    } else if (classes.back() == "break") {
      ++chart.breaks;
    }
  }
  // Catches malformed XML, such as control characters or markup from the title that reached the
  // file unescaped.
  EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString() << "\n" << svg;
  return chart;
}

// An hour of boards, `ok` of them programmed and `interrupted` cut short.
HourCount Hour(const char* start, int boards, int ok, int interrupted = 0) {
  return {QDateTime::fromString(start, Qt::ISODate), {boards, ok, interrupted}};
}

struct ChartCase {
  const char* name;
  const char* zone;
  QString target;
  std::vector<HourCount> hours;
};

void PrintTo(const ChartCase& c, std::ostream* out) { *out << c.name; }

class Charts : public testing::TestWithParam<ChartCase> {};

TEST_P(Charts, EveryTextLiesInsideTheDrawingAndNothingComesFromOutside) {
  // Sets the process's zone for the scope of the test, since the dates on the axis follow it.
  const test::LocalZone zone(GetParam().zone);
  const Chart chart = Parse(ReportSvg({.target = GetParam().target, .hours = GetParam().hours}));
  ASSERT_GT(chart.width, 0);
  for (const Text& text : chart.texts) {
    EXPECT_GE(text.box.left, 0) << text.content.toStdString();
    EXPECT_GE(text.box.top, 0) << text.content.toStdString();
    EXPECT_LE(text.box.right, chart.width) << text.content.toStdString();
    EXPECT_LE(text.box.bottom, chart.height) << text.content.toStdString();
  }
  std::map<QString, int> legend;
  // Each legend entry must appear exactly once among all texts, so none is missing or repeated.
  for (const Text& text : chart.texts) ++legend[text.content];
  for (const char* entry : {"programmed", "failed", "interrupted", "yield, right scale"})
    EXPECT_EQ(legend[entry], 1) << entry;
  // The search runs over the raw XML, so these strings are refused anywhere in the file, text
  // content included.
  for (const char* outside : {"href", "<image", "<script", "<style", "url(", "@import"})
    EXPECT_EQ(chart.xml.find(outside), std::string::npos) << outside;
}

// A target of well over a hundred characters; every text drawn from it must still fit inside the
// viewBox.
const QString LongTarget =
    "postgresql://quality-engineering@database-server.production-line-7.plant-north.example.com:5433/"
    "line_seven_boards_of_the_door_controller?sslmode=require&connect_timeout=10";

// In Berlin on 27 October 2024, 00:00 and 01:00 UTC both read 02:00, once +02:00 and once +01:00,
// and 120000 boards give a six-digit axis. The wide script repeats seven ideographs 12 times. The
// control characters and <&> must not break the XML. NoBoards draws a chart with no hours at all.
INSTANTIATE_TEST_SUITE_P(
    Labels, Charts,
    testing::Values(
        ChartCase{"LongTitle",
                  test::Utc,
                  LongTarget,
                  {Hour("2024-05-01T08:00:00Z", 12, 12), Hour("2024-05-01T09:00:00Z", 9, 8)}},
        ChartCase{"DatesAcrossAChangeOfTheClocks",
                  test::Berlin,
                  "line.sqlite",
                  {Hour("2024-10-27T00:00:00Z", 120000, 119000), Hour("2024-10-27T01:00:00Z", 5, 5, 1),
                   Hour("2024-10-27T02:00:00Z", 3, 2)}},
        ChartCase{"HalfHourZone", test::Kolkata, "line.sqlite", {Hour("2024-05-01T08:30:00Z", 1, 1)}},
        ChartCase{"WideScript",
                  test::Utc,
                  QString("東京工場ライン").repeated(12),
                  {Hour("2024-05-01T08:00:00Z", 4, 3)}},
        ChartCase{
            "ControlCharacters", test::Utc, "line\x01\n<&>.sqlite", {Hour("2024-05-01T08:00:00Z", 4, 3)}},
        ChartCase{"NoBoards", test::Utc, "line.sqlite", {}}),
    [](const auto& c) { return std::string(c.param.name); });

// Hours 08, 09 and 11 UTC on 1 May, then 19:00 on 2 May. That leaves one empty hour between the
// second and third, and 12 to 23 plus 0 to 18 = 31 empty hours before the last.
TEST(Chart, AStretchWithoutBoardsIsAGapAndALongOneABreak) {
  const test::LocalZone zone(test::Utc);
  const Chart chart =
      Parse(ReportSvg({.hours = {Hour("2024-05-01T08:00:00Z", 5, 5), Hour("2024-05-01T09:00:00Z", 5, 4),
                                 Hour("2024-05-01T11:00:00Z", 5, 5), Hour("2024-05-02T19:00:00Z", 5, 5)}}));
  ASSERT_EQ(chart.bars.size(), 4u);
  // One hour's spacing, taken from the first two adjacent hours.
  const double pitch = chart.bars[1] - chart.bars[0];
  ASSERT_GT(pitch, 0);
  EXPECT_DOUBLE_EQ(chart.bars[2] - chart.bars[1], 2 * pitch) << "an hour without boards is an empty place";
  EXPECT_GE(chart.bars[3] - chart.bars[2], 3 * pitch) << "31 hours without boards are visibly a gap";
  EXPECT_GT(chart.breaks, 0) << "a long gap breaks the axis";
  const auto said = std::find_if(chart.texts.begin(), chart.texts.end(),
                                 [](const Text& text) { return text.content == "31 h without boards"; });
  ASSERT_NE(said, chart.texts.end());
  // Bars are left edges, so the label must start after the third hour's bar begins and end before
  // the fourth's does.
  EXPECT_GT(said->box.left, chart.bars[2]);
  EXPECT_LT(said->box.right, chart.bars[3]);
}

// Yields of 48 / 50 = 96 % and 49 / 50 = 98 %. On an axis from 0 to 100 % that step would be at
// most 2 % of the height, so a move of more than a fifth needs an axis fitted to the data.
TEST(Chart, TheYieldAxisFitsTheDataAndOneHoursYieldIsAPoint) {
  const test::LocalZone zone(test::Utc);
  const Chart moved = Parse(
      ReportSvg({.hours = {Hour("2024-05-01T08:00:00Z", 50, 48), Hour("2024-05-01T09:00:00Z", 50, 49)}}));
  ASSERT_EQ(moved.yieldPoints.size(), 2u);
  EXPECT_GT(moved.yieldPoints[0] - moved.yieldPoints[1], 0.2 * moved.height)
      << "a move from 96 to 98 % shows";

  // A single hour still gives one point, not a line, which would need two.
  const Chart one = Parse(ReportSvg({.hours = {Hour("2024-05-01T08:00:00Z", 3, 3)}}));
  EXPECT_EQ(one.yieldPoints.size(), 1u);
  // Two boards, both interrupted: neither counts towards the yield, so there is nothing to plot.
  const Chart interrupted = Parse(ReportSvg({.hours = {Hour("2024-05-01T08:00:00Z", 2, 0, 2)}}));
  EXPECT_TRUE(interrupted.yieldPoints.empty()) << "an hour of interrupted boards has no yield";
}

}  // namespace
}  // namespace qvr::record
