/*
 * Lays slot tiles out in equal cells with fixed gaps, in the job's rows and columns when it gives
 * them, else in the shape that makes tiles largest. Place stores tiles and layout, and every
 * resize arranges them again.
 */
#include "station/TileGrid.h"

#include <algorithm>

#include "station/SlotTile.h"

namespace qvr::station {

namespace {

constexpr int GapPx = 6;
// A tile's contents sit best in a tile this much wider than it is high.
constexpr double TileAspect = 1.35;

}  // namespace

// Tries each column count from 1 to count; a shape's scale is the cell width or the cell height
// times TileAspect, whichever is less, and the first largest wins. E.g. 4 tiles in 1000×600, gap
// 6: 2 columns give 497 by 297, scale 400.95, beating 1 column (196.4) and 3 (329.3).
JobLayout BestShape(int count, const QSize& room, int gap) {
  JobLayout best{.rows = 1, .columns = std::max(count, 1)};
  double bestScale = -1;
  for (int columns = 1; columns <= std::max(count, 1); ++columns) {
    const int rows = (count + columns - 1) / columns;
    const double width = static_cast<double>(room.width() - (columns - 1) * gap) / columns;
    const double height = static_cast<double>(room.height() - (rows - 1) * gap) / std::max(rows, 1);
    const double scale = std::min(width, height * TileAspect);
    if (scale > bestScale) {
      bestScale = scale;
      best = {.rows = rows, .columns = columns};
    }
  }
  return best;
}

TileGrid::TileGrid(QWidget* parent) : QWidget(parent) {}

void TileGrid::Place(std::vector<SlotTile*> tiles, std::optional<JobLayout> layout) {
  tiles_ = std::move(tiles);
  layout_ = layout;
  Arrange();
}

JobLayout TileGrid::Shape() const {
  return layout_.value_or(BestShape(static_cast<int>(tiles_.size()), size(), GapPx));
}

void TileGrid::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Arrange();
}

void TileGrid::Arrange() {
  if (tiles_.empty()) return;
  const JobLayout shape = Shape();
  // Integer division leaves any spare pixels unused at the right and bottom edges.
  const int width = (this->width() - (shape.columns - 1) * GapPx) / shape.columns;
  const int height = (this->height() - (shape.rows - 1) * GapPx) / shape.rows;
  for (std::size_t i = 0; i < tiles_.size(); ++i) {
    const int row = static_cast<int>(i) / shape.columns;
    const int column = static_cast<int>(i) % shape.columns;
    tiles_[i]->setGeometry(column * (width + GapPx), row * (height + GapPx), width, height);
  }
}

}  // namespace qvr::station
