#include "ui/tests/WindowFixture.h"

#include <QPushButton>
#include <cstdlib>

#include "images/Image.h"
#include "ui/tests/Examples.h"

namespace qvr::test {

WindowTest::WindowTest() {
  CopyExample(KernelFileName, dir.Path());
  CopyExample("demo-program.a20", dir.Path());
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

void WindowTest::RoutePort(const std::string& port, const std::string& device) {
  ::setenv(("QVR_" + port).c_str(), device.c_str(), 1);
  routedPorts_.push_back(port);
}

}  // namespace qvr::test
