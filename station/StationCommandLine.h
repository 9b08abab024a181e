#pragma once

#include <QStringList>
#include <optional>
#include <string>

namespace qvr::station {

// What qvr-station's command line asks for.
struct StationCommandLine {
  bool showHelp = false;
  bool showVersion = false;
  bool start = false;              // --start: every slot starts at once
  std::optional<std::string> job;  // without one, the last job opens
  std::string operatorName;        // --operator: who runs the line started by --start
  // Empty unless the arguments make no sense.
  std::string error;
};

// Reads `arguments`, the program's name first. Options Qt takes for itself
// (-platform, -style, ...) count as errors until the application object has
// taken them out.
StationCommandLine ParseStationCommandLine(const QStringList& arguments);

extern const char StationUsageText[];

}  // namespace qvr::station
