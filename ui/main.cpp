// qvr-download: the window for downloading a program into a QVR device.

#include <QApplication>

#include "Unit1.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QString::fromLatin1(qvr::ApplicationTitle));
  qvr::TForm1 Form1;
  Form1.show();
  return QApplication::exec();
}
