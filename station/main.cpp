// qvr-station: the window of a bench that programs QVR devices all day.

#include <QApplication>
#include <QTimer>
#include <iostream>

#include "common/Version.h"
#include "run/ExitCodes.h"
#include "run/ExitStatus.h"
#include "run/Interrupts.h"
#include "station/StationCommandLine.h"
#include "station/StationSettings.h"
#include "station/StationWindow.h"

namespace {

// How often the window looks whether a stop signal came.
constexpr int StopSignalLookMs = 250;

// SIGTERM at a bench PC's shutdown, SIGINT, SIGHUP: the station stops as
// Stop does, each board being programmed gets its receipt, and the program
// ends with the signal's status once every slot has ended.
void StopOnSignals(const std::atomic<bool>& signalled, QTimer& look, qvr::station::StationWindow& window) {
  QObject::connect(&look, &QTimer::timeout, &window, [&signalled, &look, &window] {
    if (!signalled) return;
    look.stop();
    window.StopAndClose();
  });
  look.start(StopSignalLookMs);
}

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
    return qvr::run::ExitUsage;
  }
  const std::atomic<bool>& signalled = qvr::run::CatchInterrupts();
  StationWindow window;
  QTimer look;
  StopOnSignals(signalled, look, window);
  // A bench PC that starts the station as it boots shows every tile at once.
  if (line.start) {
    window.showMaximized();
  } else {
    window.show();
  }
  window.SetOperator(line.operatorName);
  const std::string job = line.job.value_or(LastJob());
  if (!job.empty() && window.OpenJob(job) && line.start) window.StartStation();
  const int status = QApplication::exec();
  return signalled ? qvr::run::InterruptedStatus() : status;
}
