#pragma once

#include <QDialog>
#include <string>

#include "job/Job.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace qvr::station {

// The job in a small dialog: its name, program, kernel, log, record, serial
// numbers and slots (the series' start, and the station's name in the
// record, stay as the job file has them). OK
// checks the job as a job file is checked, and writes it to the job file; a
// job that does not hold together is not written, and the dialog says why.
class JobDialog : public QDialog {
  Q_OBJECT

 public:
  JobDialog(const Job& job, std::string fileName, QWidget* parent);

  // The job as the dialog has it now; paths typed relative to the job file's folder are made absolute.
  Job Edited() const;

  // Checks the job and writes it; shows the fault and keeps the dialog open when it cannot.
  void accept() override;

  QLineEdit* const name;
  QLineEdit* const program;
  QLineEdit* const kernel;
  QLineEdit* const log;
  QLineEdit* const record;  // an SQLite file or postgresql://USER@HOST/DB; empty: no record
  QLineEdit* const serial;  // ADDRESS,FORMAT; empty: no serial numbers
  QTableWidget* const slots;
  QComboBox* const ports;  // the ports of this PC, to put into the selected slot
  QLabel* const fault;

 private:
  QLayout* FileRow(QLineEdit* edit, const QString& filter, bool save);
  QLayout* SlotButtons();
  void AddSlot(const JobSlot& slot);
  void UsePort();
  std::string PathOf(const QLineEdit& edit) const;
  std::string RecordOf() const;

  const std::string fileName_;
  const Job original_;  // what the dialog does not show is kept as it was
};

}  // namespace qvr::station
