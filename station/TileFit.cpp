#include "station/TileFit.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>
#include <optional>

namespace qvr::station {

namespace {

// A tile's type grows with it without end; a whole screen for one slot
// needs no type larger than this.
constexpr int LargestPx = 160;
constexpr int SmallestPx = 8;
constexpr int InstructionLinesAtMost = 3;

double LineHeight(const QFont& font) { return QFontMetricsF(font).lineSpacing(); }

// The small type of a tile with large type `px`, never too small to read up close.
int SmallPx(int px) { return std::clamp(static_cast<int>(std::lround(px * 0.45)), 10, 22); }

double WidestOf(const QFont& font, const QStringList& texts) {
  const QFontMetricsF metrics(font);
  double widest = 0;
  for (const QString& text : texts) widest = std::max(widest, metrics.horizontalAdvance(text));
  return widest;
}

// The word beside its sign, as large as the width lets it be, up to half
// again the instruction's size. Type widens in step with its size: one
// measure at a hundred pixels finds it, a few steps down make sure of it.
int WordPx(const QFont& font, double width, const QStringList& words, int px) {
  const QFont reference = Sized(font, 100, true);
  const double perPx = (LineHeight(reference) + WidestOf(reference, words) * 1.02) / 100;
  int wordPx = std::min(static_cast<int>(px * 1.4), static_cast<int>(width / perPx) + 1);
  while (wordPx > SmallestPx) {
    const QFont word = Sized(font, wordPx, true);
    if (LineHeight(word) + WidestOf(word, words) * 1.02 <= width) break;
    --wordPx;
  }
  return wordPx;
}

// The name in the type of the instruction, smaller only when it is too long
// for the title's row.
int NamePx(const QFont& font, double width, const QString& name, int px) {
  while (px > SmallestPx && LinesFor(Sized(font, px, true), width, name) != 1) --px;
  return px;
}

// The type of large size `px`, or nothing when the tile cannot hold it.
std::optional<TileType> TypeOf(const QSizeF& content, const TileSizing& sizing, const QFont& font, int px) {
  const double width = content.width();
  TileType type{.instructionPx = px,
                .smallPx = SmallPx(px),
                .gapPx = std::max(2, px / 10),
                .barPx = std::max(4, px / 6)};
  const QFont instruction = Sized(font, px, false);
  for (const QString& text : sizing.instructions) {
    const int lines = LinesFor(instruction, width, text);
    if (lines == 0 || lines > InstructionLinesAtMost) return std::nullopt;
    type.instructionLines = std::max(type.instructionLines, lines);
  }
  type.wordPx = WordPx(font, width, sizing.words, px);
  if (type.wordPx < px) return std::nullopt;
  type.namePx = NamePx(font, width * 0.7, sizing.name, px);
  const QFont small = Sized(font, type.smallPx, false);
  // The title, the word, the instruction, the bar, the label's line when
  // the job scans, then a line each for the result, a note, the helping
  // line and the counts.
  const double rows =
      LineHeight(Sized(font, type.namePx, true)) + LineHeight(Sized(font, type.wordPx, true)) +
      type.instructionLines * LineHeight(instruction) + type.barPx +
      (sizing.scan ? LineHeight(small) + 8 + type.gapPx : 0) + 4 * LineHeight(small) + 7 * type.gapPx;
  if (rows > content.height()) return std::nullopt;
  return type;
}

}  // namespace

QFont Sized(const QFont& font, int px, bool bold) {
  QFont sized = font;
  sized.setPixelSize(std::max(1, px));
  sized.setBold(bold);
  return sized;
}

int LinesFor(const QFont& font, double width, const QString& text) {
  const QFontMetricsF metrics(font);
  for (const QString& word : text.split(' ', Qt::SkipEmptyParts)) {
    if (metrics.horizontalAdvance(word) > width) return 0;
  }
  const QRectF bounds = metrics.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, text);
  return std::max(1, static_cast<int>(std::lround(bounds.height() / metrics.lineSpacing())));
}

bool Fits(const QFont& font, const QSizeF& size, const QString& text) {
  const int lines = LinesFor(font, size.width(), text);
  return lines > 0 && lines * QFontMetricsF(font).lineSpacing() <= size.height() + 0.5;
}

int FittingPx(const QFont& font, bool bold, const QSizeF& size, const QString& text, int largestPx,
              int smallestPx) {
  for (int px = largestPx; px > smallestPx; --px) {
    if (Fits(Sized(font, px, bold), size, text)) return px;
  }
  return smallestPx;
}

TileType FitTile(const QSizeF& content, const TileSizing& sizing, const QFont& font) {
  int low = SmallestPx;
  int high = LargestPx;
  std::optional<TileType> best;
  while (low <= high) {
    const int px = (low + high) / 2;
    if (auto type = TypeOf(content, sizing, font, px)) {
      best = type;
      low = px + 1;
    } else {
      high = px - 1;
    }
  }
  if (best) return *best;
  // A tile too small for any type: the smallest, clipped where it must be.
  return TileType{.namePx = SmallestPx,
                  .wordPx = SmallestPx,
                  .instructionPx = SmallestPx,
                  .instructionLines = InstructionLinesAtMost,
                  .smallPx = SmallestPx,
                  .gapPx = 1,
                  .barPx = 3};
}

}  // namespace qvr::station
