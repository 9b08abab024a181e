#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;

namespace qvr::station {

// Asks the line engineer's PIN before a locked job is changed or another is
// opened; the first time, when the station has none, sets it, asked twice.
// It accepts only the right PIN, and shows no PIN it is typed.
class PinDialog : public QDialog {
  Q_OBJECT

 public:
  explicit PinDialog(QWidget* parent);

  void accept() override;

  QLineEdit* const pin;
  QLineEdit* const again;  // only when the PIN is set
  QLabel* const fault;

 private:
  const bool setting_;
};

}  // namespace qvr::station
