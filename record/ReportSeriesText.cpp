/*
 * Prints the serial-number section of the text report. Each series gets one line with its program,
 * hash prefix and used range, followed by one line per block of consecutive numbers. A block line
 * gives the programmed count and, for each other ending that occurred, its count and numbers, the
 * first five listed and the rest only counted.
 */
#include <algorithm>
#include <array>

#include "record/ReportText.h"
#include "record/ReportViews.h"

namespace qvr::record {

namespace {

// Numbers listed for one ending of a run before the rest are only counted.
constexpr std::size_t ListedNumbers = 5;

struct EndingText {
  Ending ending;
  const char* word;
  int SerialBlock::*count;
};

// The entries are member pointers into SerialBlock. Their order sets the order of the endings on a
// block's line.
constexpr std::array<EndingText, 4> NotProgrammed{
    {{Ending::Failed, "failed", &SerialBlock::failed},
     {Ending::Interrupted, "interrupted", &SerialBlock::interrupted},
     {Ending::Unfinished, "unfinished", &SerialBlock::unfinished},
     {Ending::Unused, "unused", &SerialBlock::unused}}};

// "17, 203, 388", or "17, 203, 388, 401, 455 and 12 more". The gaps are in
// the order of their numbers.
std::string Numbers(const SeriesReport& series, const SerialBlock& block, Ending ending) {
  std::string text;
  std::size_t listed = 0, more = 0;
  // This needs series.gaps sorted by serial, as ReadSeries orders them. It starts at the first gap
  // not below the block's first number and stops past its last.
  auto gap = std::lower_bound(series.gaps.begin(), series.gaps.end(), block.range.first,
                              [](const SerialGap& g, qint64 serial) { return g.serial < serial; });
  for (; gap != series.gaps.end() && gap->serial <= block.range.last; ++gap) {
    if (EndingOf(gap->result) != ending) continue;
    // For example, 7 failed numbers list 5 and end with " and 2 more".
    if (listed == ListedNumbers) {
      ++more;
      continue;
    }
    text += (listed++ == 0 ? "" : ", ") + std::to_string(gap->serial);
  }
  if (more > 0) text += " and " + std::to_string(more) + " more";
  return text;
}

// "1-500: 497 programmed, 3 failed (17, 203, 388)".
std::string BlockLine(const SeriesReport& series, const SerialBlock& block) {
  std::string line = RangesText({block.range}) + ": " + std::to_string(block.programmed) + " programmed";
  for (const EndingText& ending : NotProgrammed) {
    const int count = block.*ending.count;
    // Endings with no boards are left out of the line entirely.
    if (count == 0) continue;
    line +=
        ", " + std::to_string(count) + " " + ending.word + " (" + Numbers(series, block, ending.ending) + ")";
  }
  return line;
}

}  // namespace

void PrintSeries(const Report& report, std::ostream& out) {
  if (report.series.empty()) return;
  out << "\nSerial numbers\n";
  for (const SeriesReport& series : report.series) {
    // Only the first 16 characters of the hash are shown, followed by "...".
    out << "  " << Printable(series.programFile) << " (sha256 " << series.programSha256.left(16).toStdString()
        << "...): used " << RangesText({series.used}) << '\n';
    for (const SerialBlock& block : series.blocks) out << "    " << BlockLine(series, block) << '\n';
  }
}

}  // namespace qvr::record
