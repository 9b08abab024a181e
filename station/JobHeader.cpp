/*
 * Lays five labels out in a grid and fills them from a loaded job. Show sets the name, the
 * program's and kernel's file names with the start of their digests, and where receipts and the
 * record go; ShowLine sets the lot-and-operator text beside the name. Show clears that text on
 * every call, so ShowLine is to be called again after it.
 */
#include "station/JobHeader.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>

#include "station/TextLabel.h"

namespace qvr::station {

namespace {

// Characters of the digest shown; substr takes the whole digest when it is shorter, and nothing
// when it is empty.
constexpr int ShortDigest = 8;

// "Program: door.a20 · SHA-256 3f2a9c1e", the whole path as its tool tip.
void ShowFile(QLabel& label, const char* what, const std::string& path, const std::string& sha256) {
  // QFileInfo splits the name off the path, so "/jobs/door.a20" shows as "door.a20".
  const QString name = QFileInfo(QString::fromStdString(path)).fileName();
  label.setText(
      QString("%1: %2 · SHA-256 %3").arg(what, name, QString::fromStdString(sha256.substr(0, ShortDigest))));
  label.setToolTip(QString::fromStdString(path));
}

// " · Record: line.sqlite, serial numbers at 7FF0,le32", or nothing.
std::string RecordText(const Job& job) {
  // Without a record nothing is added, even when a serial address is set.
  if (job.record.empty()) return "";
  std::string text = " · Record: " + job.record;
  if (!job.serial.empty()) text += ", serial numbers at " + job.serial;
  return text;
}

}  // namespace

JobHeader::JobHeader(QWidget* parent)
    : QWidget(parent),
      name_(TextLabel(20, true, this)),
      line_(TextLabel(14, true, this)),
      program_(TextLabel(11, false, this)),
      kernel_(TextLabel(11, false, this)),
      log_(TextLabel(11, false, this)) {
  // Narrow windows wrap the files' lines rather than grow for them.
  for (QLabel* label : {line_, program_, kernel_, log_}) label->setWordWrap(true);
  // Row 0 holds the name and the lot line, row 1 the program and kernel, and row 2 the receipts
  // line across both columns.
  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setVerticalSpacing(2);
  layout->addWidget(name_, 0, 0);
  layout->addWidget(line_, 0, 1);
  layout->addWidget(program_, 1, 0);
  layout->addWidget(kernel_, 1, 1);
  layout->addWidget(log_, 2, 0, 1, 2);
  // Column 1 takes the spare width, so the name's column stays as narrow as the name.
  layout->setColumnStretch(1, 1);
}

void JobHeader::Show(const LoadedJob* job) {
  // Cleared with or without a job, so a line shown for an earlier job never stays beside a new
  // one.
  line_->clear();
  if (!job) {
    name_->setText("No job open");
    for (QLabel* label : {program_, kernel_, log_}) label->clear();
    return;
  }
  name_->setText(QString::fromStdString(job->job.name));
  ShowFile(*program_, "Program", job->job.program, job->facts.sha256);
  ShowFile(*kernel_, "Kernel", job->job.kernel, job->facts.kernelSha256);
  log_->setText(QString::fromStdString("Receipts: " + job->job.log + RecordText(job->job)));
}

void JobHeader::ShowLine(const std::string& line) { line_->setText(QString::fromStdString(line)); }

}  // namespace qvr::station
