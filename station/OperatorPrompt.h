#pragma once

#include <QDialog>
#include <string>

class QLineEdit;
class QPushButton;

namespace qvr::station {

// Asks who runs the line as the station starts: a name typed, or a badge
// scanned, which a barcode scanner types and ends with Enter.
class OperatorPrompt : public QDialog {
  Q_OBJECT

 public:
  explicit OperatorPrompt(QWidget* parent);

  std::string Operator() const;

  QLineEdit* const name;

 private:
  QPushButton* ok_;
};

}  // namespace qvr::station
