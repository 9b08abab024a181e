#pragma once

class QLabel;
class QWidget;

namespace qvr::station {

// A label of plain text in a type size that can be read from where the
// technician stands.
QLabel* TextLabel(int points, bool bold, QWidget* parent);

}  // namespace qvr::station
