/*
 * Asks the line engineer's PIN, or sets it when the station has none yet. setting_ is fixed at
 * construction from HasEngineerPin; it picks the title, the text, whether the second field shows
 * and which checks accept runs. accept clears both fields before checking and closes the dialog
 * only when the PIN matches or a new one is stored.
 */
#include "station/PinDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "station/EngineerPin.h"

namespace qvr::station {

namespace {

QLineEdit* PinEdit(QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  // Password mode masks each typed character.
  edit->setEchoMode(QLineEdit::Password);
  return edit;
}

}  // namespace

PinDialog::PinDialog(QWidget* parent)
    : QDialog(parent),
      pin(PinEdit(this)),
      again(PinEdit(this)),
      fault(new QLabel(this)),
      setting_(!HasEngineerPin()) {
  setWindowTitle(setting_ ? "Set the line engineer's PIN" : "Line engineer's PIN");
  auto* why =
      new QLabel(setting_ ? "This job is locked. Choose the line engineer's PIN, which changing a locked job "
                            "asks from now on (4 characters or more)."
                          : "This job is locked: the line engineer's PIN opens it for changes.",
                 this);
  why->setWordWrap(true);
  fault->setWordWrap(true);
  fault->setStyleSheet("color: #8c1d18; font-weight: bold");
  auto* form = new QFormLayout;
  form->addRow("&PIN", pin);
  if (setting_) {
    form->addRow("PIN &again", again);
  } else {
    // Hidden rather than left out: again exists in both modes, and accept reads it, empty, when
    // checking a PIN.
    again->hide();
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &PinDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &PinDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(why);
  layout->addLayout(form);
  layout->addWidget(fault);
  layout->addWidget(buttons);
}

void PinDialog::accept() {
  const QString typed = pin->text();
  // Cleared before any check, so each try starts with empty fields and the PIN does not stay in
  // the widget.
  pin->clear();
  const QString repeated = again->text();
  again->clear();
  if (!setting_) {
    if (IsEngineerPin(typed)) return QDialog::accept();
    fault->setText("That is not the line engineer's PIN");
    return;
  }
  // Length is checked before the two entries are compared, so a short PIN reports its length even
  // when the entries differ.
  if (typed.size() < ShortestPin) {
    fault->setText(QString("A PIN has %1 characters or more").arg(ShortestPin));
  } else if (typed != repeated) {
    fault->setText("The two PINs differ: type the same PIN twice");
  } else {
    // Stored only after both checks pass; the dialog then closes as accepted.
    SetEngineerPin(typed);
    QDialog::accept();
  }
}

}  // namespace qvr::station
