#pragma once

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "ui/Unit1.h"
#include "ui/tests/Examples.h"
#include "ui/tests/ScriptedDialogs.h"

namespace qvr::test {

// What windows remember (QSettings) is kept in `folder` from now on.
void KeepSettingsIn(const std::filesystem::path& folder);

// A folder holding the demo kernel and the demo program as the current
// directory, and the window opened in it with scripted dialogs. What the
// window remembers is kept in the folder too.
class WindowTest : public testing::Test {
 protected:
  WindowTest();
  ~WindowTest() override;

  std::string DemoProgram() const { return (dir.Path() / "demo-program.a20").string(); }

  // Picks `fileName` in the open dialog of "Load file".
  void Load(const std::string& fileName);

  // Presses "Program" and waits until that press is over.
  void Program();
  // Waits until the press of "Program" under way is over.
  void AwaitProgramEnd(QSignalSpy& ended);

  // Makes the port named `port` ("COM2") lead to `device` for the rest of the test.
  void RoutePort(const std::string& port, const std::string& device);

  TempDir dir;
  std::optional<CurrentDirectory> here;
  ScriptedDialogs dialogs;
  std::unique_ptr<TForm1> form;

 private:
  std::vector<std::string> routedPorts_;
};

}  // namespace qvr::test
