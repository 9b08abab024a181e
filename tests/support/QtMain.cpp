#include <gtest/gtest.h>

#include <QCoreApplication>

// The serial port relies on Qt's application object, as in the programs.
int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
