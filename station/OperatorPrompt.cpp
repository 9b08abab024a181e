/*
 * Builds a one-field dialog whose Start button is enabled only while the name, trimmed, is not
 * empty; Operator returns that same trimmed name.
 */
#include "station/OperatorPrompt.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qvr::station {

OperatorPrompt::OperatorPrompt(QWidget* parent) : QDialog(parent), name(new QLineEdit(this)) {
  setWindowTitle("Operator");
  auto* question = new QLabel("Who runs the line? Type your name or scan your badge.", this);
  question->setBuddy(name);
  name->setAccessibleName("Operator");
  name->setMinimumWidth(320);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  ok_ = buttons->button(QDialogButtonBox::Ok);
  ok_->setText("Start");
  // Starts disabled because textChanged has not fired yet for the empty field.
  ok_->setEnabled(false);
  // A scanned badge may bring spaces around the name.
  connect(name, &QLineEdit::textChanged, this,
          [this] { ok_->setEnabled(!name->text().trimmed().isEmpty()); });
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(question);
  layout->addWidget(name);
  layout->addWidget(buttons);
}

// Trimmed the same way as the button's check, so the name kept matches what enabled Start.
std::string OperatorPrompt::Operator() const { return name->text().trimmed().toStdString(); }

}  // namespace qvr::station
