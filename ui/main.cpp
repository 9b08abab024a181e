// qvr-download: the window for downloading a program into a QVR device.

#include <QApplication>
#include <iostream>

#include "common/Version.h"
#include "run/ExitCodes.h"
#include "ui/Unit1.h"
#include "ui/WindowCommandLine.h"

namespace {

QStringList Arguments(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
  return arguments;
}

}  // namespace

int main(int argc, char** argv) {
  // Answered before the application object is made: they need no display.
  const qvr::WindowCommandLine asked = qvr::ParseWindowCommandLine(Arguments(argc, argv));
  if (asked.showHelp) {
    std::cout << qvr::WindowUsageText;
    return 0;
  }
  if (asked.showVersion) {
    std::cout << qvr::VersionLine("qvr-download");
    return 0;
  }

  QApplication application(argc, argv);
  QApplication::setApplicationName(QString::fromLatin1(qvr::ApplicationTitle));
  const qvr::WindowCommandLine line = qvr::ParseWindowCommandLine(QApplication::arguments());
  if (!line.error.empty()) {
    std::cerr << "qvr-download: " << line.error << "\nTry 'qvr-download --help'.\n";
    return qvr::run::ExitUsage;
  }
  qvr::TForm1 Form1;
  Form1.show();
  if (line.file) Form1.LoadFile(*line.file);
  return QApplication::exec();
}
