#pragma once

#include "ui/Dialogs.h"

class QWidget;

namespace qvr {

// The real dialogs, modal over `window` once it is on screen.
class QtDialogs : public Dialogs {
 public:
  explicit QtDialogs(QWidget& window) : window_(window) {}

  std::optional<std::string> ChooseFile(QFileDialog& dialog) override;
  void ShowMessage(const Message& message) override;
  void ShowPlainMessage(const std::string& text, const std::string& caption) override;

 private:
  QWidget* BoxParent() const;

  QWidget& window_;
};

}  // namespace qvr
