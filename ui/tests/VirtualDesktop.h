#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/Subprocess.h"

namespace qvr::test {

// The tools the desktop test drives a real window with, which are not on PATH.
std::vector<std::string> MissingTools(const std::vector<std::string>& tools);

// A virtual X screen (Xvfb) for the life of the object, seen and driven
// through xdotool as a user would: by window titles, clicks and keys.
class VirtualDesktop {
 public:
  VirtualDesktop();

  // The test's environment with this screen as the display.
  const test::Environment& Environment() const { return environment_; }

  // A shown window whose title matches `titlePattern` (a regular expression)
  // other than `except`, once there is one.
  std::optional<QString> WaitForWindow(const QString& titlePattern, std::chrono::milliseconds timeout,
                                       const QString& except = {}) const;
  bool WaitUntilGone(const QString& window, std::chrono::milliseconds timeout) const;
  std::string Title(const QString& window) const;

  void Click(const QString& window, QPoint at) const;
  void Focus(const QString& window) const;
  void Type(const QString& text) const;
  void Key(const QString& key) const;
  bool Screenshot(const QString& window, const std::string& file) const;

 private:
  std::vector<QString> ShownWindows(const QString& titlePattern) const;
  std::optional<std::string> Xdotool(const QStringList& arguments) const;

  Subprocess server_;
  test::Environment environment_;
};

}  // namespace qvr::test
