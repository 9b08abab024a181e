#pragma once

#include <QWidget>

#include "station/LoadedJob.h"

class QLabel;

namespace qvr::station {

// The job at the top of the window: its name in large type, the program's
// and the kernel's file names with the start of their SHA-256, and where the
// receipts and the record go.
class JobHeader : public QWidget {
  Q_OBJECT

 public:
  explicit JobHeader(QWidget* parent);

  // No job: says so.
  void Show(const LoadedJob* job);

 private:
  QLabel* const name_;
  QLabel* const program_;
  QLabel* const kernel_;
  QLabel* const log_;
};

}  // namespace qvr::station
