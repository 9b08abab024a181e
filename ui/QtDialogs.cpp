#include "ui/QtDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace qvr {

namespace {

QMessageBox::Icon BoxIcon(MessageIcon icon) {
  return icon == MessageIcon::Error ? QMessageBox::Critical : QMessageBox::Information;
}

// Plain text: a file or port name may hold what Qt would take for markup.
int RunBox(QMessageBox::Icon icon, const std::string& text, const std::string& caption, QWidget* parent,
           QMessageBox::StandardButtons buttons = QMessageBox::Ok,
           QMessageBox::StandardButton defaultButton = QMessageBox::NoButton) {
  QMessageBox box(icon, QString::fromStdString(caption), QString::fromStdString(text), buttons, parent);
  box.setTextFormat(Qt::PlainText);
  if (defaultButton != QMessageBox::NoButton) box.setDefaultButton(defaultButton);
  return box.exec();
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

void QtDialogs::ShowMessage(const Message& message, const std::string& detail) {
  const std::string text = detail.empty() ? message.text : message.text + '\n' + detail;
  RunBox(BoxIcon(message.icon), text, message.caption, BoxParent());
}

void QtDialogs::ShowPlainMessage(const std::string& text, const std::string& caption) {
  RunBox(QMessageBox::NoIcon, text, caption, BoxParent());
}

// No by default: a key pressed by habit must not stop a download.
bool QtDialogs::Ask(const std::string& question, const std::string& caption) {
  return RunBox(QMessageBox::Question, question, caption, BoxParent(), QMessageBox::Yes | QMessageBox::No,
                QMessageBox::No) == QMessageBox::Yes;
}

std::optional<std::string> QtDialogs::ChoosePort(const std::string& button,
                                                 const std::vector<std::string>& offered,
                                                 const std::string& current) {
  QStringList items;
  for (const std::string& port : offered) items.append(QString::fromStdString(port));
  if (!items.contains(QString::fromStdString(current))) items.append(QString::fromStdString(current));
  bool accepted = false;
  const QString chosen = QInputDialog::getItem(
      BoxParent(), QString::fromStdString(button),
      QString::fromStdString("Point " + button + " at the port (or type one):"), items,
      static_cast<int>(items.indexOf(QString::fromStdString(current))), true, &accepted);
  if (!accepted || chosen.trimmed().isEmpty()) return std::nullopt;
  return chosen.trimmed().toStdString();
}

// A box raised at start-up, before the window is shown, stands on its own
// rather than centring on a window that is not there yet.
QWidget* QtDialogs::BoxParent() const { return window_.isVisible() ? &window_ : nullptr; }

}  // namespace qvr
