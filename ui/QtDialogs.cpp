#include "ui/QtDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace qvr {

namespace {

QMessageBox::Icon BoxIcon(MessageIcon icon) {
  return icon == MessageIcon::Error ? QMessageBox::Critical : QMessageBox::Information;
}

void RunBox(QMessageBox::Icon icon, const std::string& text, const std::string& caption, QWidget* parent) {
  QMessageBox box(icon, QString::fromStdString(caption), QString::fromStdString(text), QMessageBox::Ok,
                  parent);
  box.exec();
}

}  // namespace

std::optional<std::string> QtDialogs::ChooseFile(QFileDialog& dialog) {
  const int answer = dialog.exec();
  // Return pressed while the name completion list is open ends the dialog but
  // leaves the list on screen, where it would swallow the user's next click.
  if (QWidget* leftover = QApplication::activePopupWidget()) leftover->close();
  if (answer != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  // UTF-8, as the tool keeps file names (common/OpenFile.h opens them).
  return dialog.selectedFiles().first().toStdString();
}

void QtDialogs::ShowMessage(const Message& message) {
  RunBox(BoxIcon(message.icon), message.text, message.caption, BoxParent());
}

void QtDialogs::ShowPlainMessage(const std::string& text, const std::string& caption) {
  RunBox(QMessageBox::NoIcon, text, caption, BoxParent());
}

// A box raised at start-up, before the window is shown, stands on its own
// rather than centring on a window that is not there yet.
QWidget* QtDialogs::BoxParent() const { return window_.isVisible() ? &window_ : nullptr; }

}  // namespace qvr
