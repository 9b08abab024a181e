/*
 * A dialog that edits a Job, with fields prefilled from it, a slot table and a list of this PC's
 * ports. Edited() rebuilds the Job from the widgets on top of the original. accept() checks it
 * with JobFault, applies its record settings and writes the job file. On any failure, it shows the
 * error and stays open.
 */
#include "station/JobDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "common/DatabaseUrl.h"
#include "job/JobFile.h"
#include "job/JobRules.h"
#include "ports/PortInfo.h"
#include "run/JobRecord.h"

namespace qvr::station {

namespace {

QLineEdit* Edit(const std::string& text, QWidget* parent) {
  auto* edit = new QLineEdit(QString::fromStdString(text), parent);
  edit->setMinimumWidth(360);
  return edit;
}

std::string CellText(const QTableWidget& table, int row, int column) {
  const QTableWidgetItem* item = table.item(row, column);
  return item ? item->text().trimmed().toStdString() : "";
}

// The names a slot's port may take here: each serial port, and each USB
// adapter by its serial number, which follows it from socket to socket.
QStringList PortsHere() {
  QStringList names;
  for (const PortDescription& port : AvailablePorts()) {
    if (!port.serialNumber.empty())
      names << QString::fromStdString(UsbAdapterPrefix + port.serialNumber + "  (" + port.device + ")");
    names << QString::fromStdString(port.device);
  }
  return names;
}

}  // namespace

// Every widget is parented to the dialog, which deletes them. original_ keeps the Job's fields
// that the dialog never shows.
JobDialog::JobDialog(const Job& job, std::string fileName, QWidget* parent)
    : QDialog(parent),
      name(Edit(job.name, this)),
      program(Edit(job.program, this)),
      kernel(Edit(job.kernel, this)),
      log(Edit(job.log, this)),
      record(Edit(job.record, this)),
      serial(Edit(job.serial, this)),
      slots(new QTableWidget(0, 2, this)),
      ports(new QComboBox(this)),
      fault(new QLabel(this)),
      fileName_(std::move(fileName)),
      original_(job) {
  setWindowTitle(QString::fromStdString("Job " + fileName_));
  slots->setHorizontalHeaderLabels({"Slot", "Port"});
  slots->horizontalHeader()->setStretchLastSection(true);
  slots->setAccessibleName("Slots");
  for (const JobSlot& slot : job.slots) AddSlot(slot);
  ports->addItems(PortsHere());
  ports->setAccessibleName("Ports of this PC");
  fault->setWordWrap(true);
  fault->setStyleSheet("color: #8c1d18; font-weight: bold");
  auto* form = new QFormLayout;
  form->addRow("&Name", name);
  form->addRow("&Program", FileRow(program, "Motorola hex-files (*.a20)", false));
  form->addRow("&Kernel", FileRow(kernel, "Motorola hex-files (*.a20)", false));
  form->addRow("&Log", FileRow(log, "Receipts (*.jsonl)", true));
  form->addRow("&Record", FileRow(record, "SQLite records (*.sqlite *.db)", true));
  form->addRow("&Serial number", serial);
  serial->setPlaceholderText("ADDRESS,FORMAT, such as 7FF0,le32; empty: none");
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &JobDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &JobDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(slots);
  layout->addLayout(SlotButtons());
  layout->addWidget(fault);
  layout->addWidget(buttons);
}

Job JobDialog::Edited() const {
  // Starting from original_ carries every field not edited here into the result unchanged.
  Job job = original_;
  job.name = name->text().trimmed().toStdString();
  job.program = PathOf(*program);
  job.kernel = PathOf(*kernel);
  job.log = PathOf(*log);
  job.record = RecordOf();
  job.serial = serial->text().trimmed().toStdString();
  // What only a record keeps goes with it.
  if (job.record.empty()) {
    job.station.clear();
    job.serialStart = Job{}.serialStart;
    job.serialOverwrite = false;
  }
  job.slots.clear();
  // An empty or missing cell becomes an empty name or port through CellText.
  for (int row = 0; row < slots->rowCount(); ++row)
    job.slots.push_back({.name = CellText(*slots, row, 0), .port = CellText(*slots, row, 1)});
  return job;
}

void JobDialog::accept() {
  const Job job = Edited();
  std::string error;
  // The job is checked first, then its record settings, then the file is written. The first step
  // that fails supplies the message, and only full success closes the dialog.
  if (const auto problem = JobFault(job)) {
    error = *problem;
  } else if (run::JobRecordSettings(job, fileName_, error) && WriteJob(job, fileName_, error)) {
    QDialog::accept();
    return;
  }
  // The dialog stays open with the error shown, so the user can correct the fields.
  fault->setText(QString::fromStdString(error));
}

QLayout* JobDialog::FileRow(QLineEdit* edit, const QString& filter, bool save) {
  auto* browse = new QPushButton("Browse…", this);
  connect(browse, &QPushButton::clicked, this, [this, edit, filter, save] {
    // The log is appended to: an existing one is no file to be asked about.
    const QString chosen = save ? QFileDialog::getSaveFileName(this, {}, edit->text(), filter, nullptr,
                                                               QFileDialog::DontConfirmOverwrite)
                                : QFileDialog::getOpenFileName(this, {}, edit->text(), filter);
    // A cancelled file dialog returns an empty name and leaves the field as it was.
    if (!chosen.isEmpty()) edit->setText(chosen);
  });
  auto* row = new QHBoxLayout;
  row->addWidget(edit, 1);
  row->addWidget(browse);
  return row;
}

QLayout* JobDialog::SlotButtons() {
  auto* add = new QPushButton("&Add slot", this);
  auto* remove = new QPushButton("&Remove slot", this);
  auto* use = new QPushButton("&Use port for the slot", this);
  connect(add, &QPushButton::clicked, this,
          [this] { AddSlot({.name = "Slot " + std::to_string(slots->rowCount() + 1)}); });
  connect(remove, &QPushButton::clicked, this, [this] { slots->removeRow(slots->currentRow()); });
  connect(use, &QPushButton::clicked, this, &JobDialog::UsePort);
  auto* row = new QHBoxLayout;
  // The ports list sits in the button row, between Remove and Use.
  for (QWidget* widget : {static_cast<QWidget*>(add), static_cast<QWidget*>(remove),
                          static_cast<QWidget*>(ports), static_cast<QWidget*>(use)})
    row->addWidget(widget);
  return row;
}

void JobDialog::AddSlot(const JobSlot& slot) {
  const int row = slots->rowCount();
  slots->insertRow(row);
  slots->setItem(row, 0, new QTableWidgetItem(QString::fromStdString(slot.name)));
  slots->setItem(row, 1, new QTableWidgetItem(QString::fromStdString(slot.port)));
}

// A USB adapter's entry shows its device beside the name a slot takes.
void JobDialog::UsePort() {
  const int row = slots->currentRow();
  // Nothing happens without both a selected slot row and a port.
  if (row < 0 || ports->currentIndex() < 0) return;
  // Cutting at the two spaces and parenthesis keeps the prefix and serial number, so the slot
  // follows the adapter rather than its current device.
  slots->setItem(row, 1, new QTableWidgetItem(ports->currentText().section("  (", 0, 0)));
}

// A database server is named by its URL, an SQLite file as the other files are.
std::string JobDialog::RecordOf() const {
  const std::string text = record->text().trimmed().toStdString();
  // A database URL is kept verbatim, while anything else is resolved as a path.
  return IsDatabaseUrl(text) ? text : PathOf(*record);
}

std::string JobDialog::PathOf(const QLineEdit& edit) const {
  // Trimming keeps spaces typed around a path out of it.
  return PathFromJob(fileName_, edit.text().trimmed().toStdString());
}

}  // namespace qvr::station
