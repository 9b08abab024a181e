#pragma once

#include <QDialog>
#include <string>

#include "job/Job.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace qvr::station {

// The job in a small dialog: its name, program, kernel, log and slots. OK
// checks the job as a job file is checked, and writes it to the job file; a
// job that does not hold together is not written, and the dialog says why.
class JobDialog : public QDialog {
  Q_OBJECT

 public:
  JobDialog(const Job& job, std::string fileName, QWidget* parent);

  // The job as the dialog has it now; paths typed relative to the job file's folder are made absolute.
  Job Edited() const;
  const std::string& FileName() const { return fileName_; }

  // Checks the job and writes it; shows the fault and keeps the dialog open when it cannot.
  void accept() override;

  QLineEdit* const name;
  QLineEdit* const program;
  QLineEdit* const kernel;
  QLineEdit* const log;
  QTableWidget* const slots;
  QComboBox* const ports;  // the ports of this PC, to put into the selected slot
  QLabel* const fault;

 private:
  QLayout* FileRow(QLineEdit* edit, const QString& filter, bool save);
  QLayout* SlotButtons();
  void AddSlot(const JobSlot& slot);
  void UsePort();
  std::string PathOf(const QLineEdit& edit) const;

  const std::string fileName_;
};

}  // namespace qvr::station
