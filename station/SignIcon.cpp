/*
 * Draws each Sign as strokes on a unit square, then scales that square to the target, so one
 * drawing serves a widget of any size and a fixed-size pixmap. Paint sets antialiasing, the
 * transform and a round pen a tenth of the square wide; Draw picks the shape. SignIcon repaints
 * only when its sign or colour changes; SignPixmap paints once onto a filled pixmap with a margin.
 */
#include "station/SignIcon.h"

#include <QPainter>
#include <QPainterPath>

namespace qvr::station {

namespace {

// Each sign on a square of side 1, drawn with the painter's pen.
void DrawCircled(QPainter& painter, std::initializer_list<QLineF> lines) {
  // The circle spans 0.06 to 0.94, so half of the 0.1 pen still falls within the square.
  painter.drawEllipse(QRectF(0.06, 0.06, 0.88, 0.88));
  for (const QLineF& line : lines) painter.drawLine(line);
}

void DrawArrow(QPainter& painter, bool down) {
  // Down puts the tip at 0.72 with the wings above it at 0.5; up puts the tip at 0.16 with the
  // wings below it at 0.38. Either way the bar at 0.9 lies under the arrow.
  const double tip = down ? 0.72 : 0.16;
  const double tail = down ? 0.12 : 0.68;
  const double wing = down ? 0.5 : 0.38;
  painter.drawLine(QLineF(0.5, tail, 0.5, tip));
  painter.drawPolyline(QPolygonF({{0.26, wing}, {0.5, tip}, {0.74, wing}}));
  painter.drawLine(QLineF(0.12, 0.9, 0.88, 0.9));
}

void DrawBell(QPainter& painter) {
  QPainterPath bell;
  bell.moveTo(0.16, 0.74);
  bell.cubicTo(0.3, 0.62, 0.24, 0.16, 0.5, 0.16);
  bell.cubicTo(0.76, 0.16, 0.7, 0.62, 0.84, 0.74);
  bell.closeSubpath();
  // Filled in the pen's colour, as the other filled shapes are; the clapper is a small circle
  // below it.
  painter.fillPath(bell, painter.pen().color());
  painter.drawEllipse(QPointF(0.5, 0.84), 0.06, 0.06);
}

void DrawBarcode(QPainter& painter) {
  const double bars[][2] = {{0.1, 0.06},  {0.2, 0.03},  {0.27, 0.08}, {0.4, 0.03}, {0.47, 0.06},
                            {0.58, 0.03}, {0.66, 0.08}, {0.8, 0.04},  {0.88, 0.03}};
  // Each pair is an x and a width; every bar shares the same top and height.
  for (const auto& [x, width] : bars) painter.fillRect(QRectF(x, 0.18, width, 0.64), painter.pen().color());
}

void Draw(QPainter& painter, Sign sign) {
  switch (sign) {
    case Sign::Tick:
      painter.drawEllipse(QRectF(0.06, 0.06, 0.88, 0.88));
      painter.drawPolyline(QPolygonF({{0.27, 0.52}, {0.44, 0.69}, {0.74, 0.34}}));
      return;
    case Sign::Cross:
      return DrawCircled(painter, {{0.33, 0.33, 0.67, 0.67}, {0.67, 0.33, 0.33, 0.67}});
    case Sign::Warning:
      painter.drawPolygon(QPolygonF({{0.5, 0.08}, {0.94, 0.88}, {0.06, 0.88}}));
      painter.drawLine(QLineF(0.5, 0.38, 0.5, 0.6));
      painter.drawPoint(QPointF(0.5, 0.74));
      return;
    case Sign::Clock:
      return DrawCircled(painter, {{0.5, 0.5, 0.5, 0.24}, {0.5, 0.5, 0.7, 0.5}});
    case Sign::ArrowDown:
      return DrawArrow(painter, true);
    case Sign::ArrowUp:
      return DrawArrow(painter, false);
    case Sign::Hourglass:
      // Corners in this order make the two long sides cross, giving an hourglass from one polygon.
      painter.drawPolygon(QPolygonF({{0.22, 0.1}, {0.78, 0.1}, {0.22, 0.9}, {0.78, 0.9}}));
      return;
    case Sign::Unplugged:
      return DrawCircled(painter, {{0.2, 0.8, 0.8, 0.2}});
    case Sign::Square:
      painter.fillRect(QRectF(0.2, 0.2, 0.6, 0.6), painter.pen().color());
      return;
    case Sign::Barcode:
      return DrawBarcode(painter);
    case Sign::Bell:
      break;
  }
  // Bell breaks out of the switch to reach this call, so a value outside the listed cases also
  // draws a bell.
  DrawBell(painter);
}

// On a square at (x, y) of side `side`.
void Paint(QPainter& painter, double x, double y, double side, Sign sign, const QColor& colour) {
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(x, y);
  painter.scale(side, side);
  // The pen width is in square units, so after the scale it is a tenth of the side: about 2.4 px
  // on a 32 px pixmap.
  painter.setPen(QPen(colour, 0.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  Draw(painter, sign);
}

}  // namespace

QPixmap SignPixmap(Sign sign, const QColor& colour, const QColor& background, int side) {
  QPixmap pixmap(side, side);
  pixmap.fill(background);
  QPainter painter(&pixmap);
  // A 12% margin on each side: a 32 px pixmap draws its sign on a 24.32 px square at (3.84, 3.84).
  const double margin = side * 0.12;
  Paint(painter, margin, margin, side - 2 * margin, sign, colour);
  return pixmap;
}

SignIcon::SignIcon(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

void SignIcon::Show(Sign sign, const QColor& colour) {
  // An unchanged sign and colour skip update(), so repeated calls cost no repaint.
  if (sign == sign_ && colour == colour_) return;
  sign_ = sign;
  colour_ = colour;
  update();
}

void SignIcon::paintEvent(QPaintEvent*) {
  // The largest square that fits, centred: a 200 by 100 widget draws on a 100 by 100 square at x
  // 50.
  const double side = std::min(width(), height());
  // A widget of no size draws nothing.
  if (side <= 0) return;
  QPainter painter(this);
  Paint(painter, (width() - side) / 2, (height() - side) / 2, side, sign_, colour_);
}

}  // namespace qvr::station
