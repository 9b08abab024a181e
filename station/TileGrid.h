#pragma once

#include <QWidget>
#include <optional>
#include <vector>

#include "job/Job.h"

namespace qvr::station {

class SlotTile;

// The tiles of a station in rows and columns, every tile whole and none
// scrolled out of sight: as the job lays out its fixtures, or else as the
// shape of the room the window gives them suits best.
class TileGrid : public QWidget {
  Q_OBJECT

 public:
  explicit TileGrid(QWidget* parent);

  // `tiles` are children of the grid already.
  void Place(std::vector<SlotTile*> tiles, std::optional<JobLayout> layout);
  // The rows and columns the tiles stand in now.
  JobLayout Shape() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Arrange();

  std::vector<SlotTile*> tiles_;
  std::optional<JobLayout> layout_;
};

// The rows and columns that give `count` tiles in `room` the largest tiles
// of a tile's natural shape.
JobLayout BestShape(int count, const QSize& room, int gap);

}  // namespace qvr::station
