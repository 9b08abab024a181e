/*
 * Sets up each window test in a temporary folder: settings go to a config subfolder, the kernel
 * and demo program are copied in, the folder becomes the working directory, and the window opens
 * with scripted dialogs. Load queues a file answer before pressing the button, Program waits for
 * the ProgramEnded signal, and RoutePort maps port names through QVR_ environment variables that
 * the destructor removes.
 */
#include "ui/tests/WindowFixture.h"

#include <QPushButton>
#include <QSettings>
#include <cstdlib>

#include "images/Image.h"
#include "ui/tests/Examples.h"

namespace qvr::test {

void KeepSettingsIn(const std::filesystem::path& folder) {
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(folder.string()));
}

WindowTest::WindowTest() {
  KeepSettingsIn(dir.Path() / "config");
  CopyExample(KernelFileName, dir.Path());
  CopyExample("demo-program.a20", dir.Path());
  // The working directory is set before the window is made, since the window looks for the kernel
  // when it starts.
  here.emplace(dir.Path());
  form = std::make_unique<TForm1>(dialogs);
  form->show();
}

WindowTest::~WindowTest() {
  form->close();
  form.reset();
  for (const std::string& port : routedPorts_) ::unsetenv(("QVR_" + port).c_str());
}

void WindowTest::Load(const std::string& fileName) {
  dialogs.fileAnswers.push_back(fileName);
  form->Button1->click();
}

void WindowTest::Program() {
  // The spy exists before the click, so a signal emitted during the click itself is caught.
  QSignalSpy ended(form.get(), &TForm1::ProgramEnded);
  form->Button2->click();
  AwaitProgramEnd(ended);
}

// Long enough for five unanswered probes on a busy machine.
void WindowTest::AwaitProgramEnd(QSignalSpy& ended) {
  constexpr int ProgramEndMs = 60000;
  // A press that ended inside the click leaves nothing to wait for; waiting would only time out.
  if (!ended.isEmpty()) return;
  ASSERT_TRUE(ended.wait(ProgramEndMs)) << "the press of \"Program\" did not end";
}

void WindowTest::RoutePort(const std::string& port, const std::string& device) {
  ::setenv(("QVR_" + port).c_str(), device.c_str(), 1);
  routedPorts_.push_back(port);
}

}  // namespace qvr::test
