#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>

#include "station/VerdictLook.h"

namespace qvr::station {

// A tile's sign, drawn in the tile's text colour at whatever size the tile
// gives it, so that it stays sharp from a small tile to a whole screen.
class SignIcon : public QWidget {
  Q_OBJECT

 public:
  explicit SignIcon(QWidget* parent);

  void Show(Sign sign, const QColor& colour);
  Sign Shown() const { return sign_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Sign sign_ = Sign::Square;
  QColor colour_;
};

// `sign` in `colour` on a square of `side` pixels filled with `background`,
// for where a widget of its own does not go (a list's items).
QPixmap SignPixmap(Sign sign, const QColor& colour, const QColor& background, int side);

}  // namespace qvr::station
