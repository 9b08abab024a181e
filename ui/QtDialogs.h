/*
 * Declares the Dialogs implementation that shows real Qt boxes. It holds a reference to the
 * window, which must outlive it, and BoxParent uses that window as parent only once it is visible.
 */
#pragma once

#include "ui/Dialogs.h"

class QWidget;

namespace qvr {

// The real dialogs, modal over `window` once it is on screen.
class QtDialogs : public Dialogs {
 public:
  explicit QtDialogs(QWidget& window) : window_(window) {}

  std::optional<std::string> ChooseFile(QFileDialog& dialog) override;
  void ShowMessage(const Message& message, const std::string& detail) override;
  void ShowPlainMessage(const std::string& text, const std::string& caption) override;
  bool Ask(const std::string& question, const std::string& caption) override;
  std::optional<std::string> ChoosePort(const std::string& button, const std::vector<std::string>& offered,
                                        const std::string& current) override;

 private:
  QWidget* BoxParent() const;

  QWidget& window_;
};

}  // namespace qvr
