// qvr-station: the window of a bench that programs QVR devices all day.

#include <QApplication>
#include <iostream>

#include "common/Version.h"
#include "station/StationCommandLine.h"
#include "station/StationSettings.h"
#include "station/StationWindow.h"

namespace {

// As qvr-program answers wrong usage.
constexpr int ExitUsage = 64;

QStringList Arguments(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
  return arguments;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace qvr::station;
  // Answered before the application object is made: they need no display.
  const StationCommandLine asked = ParseStationCommandLine(Arguments(argc, argv));
  if (asked.showHelp) {
    std::cout << StationUsageText;
    return 0;
  }
  if (asked.showVersion) {
    std::cout << qvr::VersionLine("qvr-station");
    return 0;
  }

  QApplication application(argc, argv);
  QApplication::setApplicationName(StationTitle);
  const StationCommandLine line = ParseStationCommandLine(QApplication::arguments());
  if (!line.error.empty()) {
    std::cerr << "qvr-station: " << line.error << "\nTry 'qvr-station --help'.\n";
    return ExitUsage;
  }
  StationWindow window;
  window.show();
  const std::string job = line.job.value_or(LastJob());
  if (!job.empty() && window.OpenJob(job) && line.start) window.StartStation();
  return QApplication::exec();
}
