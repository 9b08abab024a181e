#pragma once

#include <QFont>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace qvr::station {

// What sets a tile's type sizes: its slot's name, every word it can show in
// large type, and every instruction, the longest a phase can make among them.
struct TileSizing {
  QString name;
  QStringList words;
  QStringList instructions;
  bool scan = false;  // the tile keeps a line for a scanned label
};

// A tile's type sizes in pixels, and how many lines its instruction may
// take: the largest type in which every word of the tile's sizing is shown
// whole, worked out from the tile's size alone, so that what a slot does
// never changes them.
struct TileType {
  int namePx = 0;
  int wordPx = 0;
  int instructionPx = 0;
  int instructionLines = 1;
  int smallPx = 0;
  int gapPx = 0;
  int barPx = 0;  // the progress bar
};

// `font` in `px` pixels, bold or not.
QFont Sized(const QFont& font, int px, bool bold);
// Lines that `text` takes in `font`, wrapped at `width` between its words;
// 0 when one of its words is wider than `width`.
int LinesFor(const QFont& font, double width, const QString& text);
// `text` fits `size` in `font`, wrapped between words and no word cut.
bool Fits(const QFont& font, const QSizeF& size, const QString& text);
// The largest size from `largestPx` down to `smallestPx` in which `text`
// fits `size`; `smallestPx` when none does.
int FittingPx(const QFont& font, bool bold, const QSizeF& size, const QString& text, int largestPx,
              int smallestPx);

// The type of a tile whose contents are `content` large.
TileType FitTile(const QSizeF& content, const TileSizing& sizing, const QFont& font);

}  // namespace qvr::station
