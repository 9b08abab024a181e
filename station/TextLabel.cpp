/*
 * Builds a parented QLabel in the given point size and weight, showing plain text, never rich
 * text.
 */
#include "station/TextLabel.h"

#include <QLabel>

namespace qvr::station {

QLabel* TextLabel(int points, bool bold, QWidget* parent) {
  auto* label = new QLabel(parent);
  QFont font = label->font();
  font.setPointSize(points);
  font.setBold(bold);
  label->setFont(font);
  label->setTextFormat(Qt::PlainText);
  return label;
}

}  // namespace qvr::station
