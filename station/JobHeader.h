#pragma once

#include <QWidget>
#include <string>

#include "station/LoadedJob.h"

class QLabel;

namespace qvr::station {

// The job at the top of the window, in little height: its name in large
// type, with the lot and who runs the line beside it; the program's and the
// kernel's file names with the start of their SHA-256; where the receipts
// and the record go.
class JobHeader : public QWidget {
  Q_OBJECT

 public:
  explicit JobHeader(QWidget* parent);

  // No job: says so.
  void Show(const LoadedJob* job);
  // "Lot 2024-117: 37 of 250 good boards · Operator: Ana Lima"; empty: none.
  void ShowLine(const std::string& line);

 private:
  QLabel* const name_;
  QLabel* const line_;
  QLabel* const program_;
  QLabel* const kernel_;
  QLabel* const log_;
};

}  // namespace qvr::station
