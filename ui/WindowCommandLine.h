#pragma once

#include <QStringList>
#include <optional>
#include <string>

namespace qvr {

// What qvr-download's command line asks for.
struct WindowCommandLine {
  bool showHelp = false;
  bool showVersion = false;
  // Loaded at start as "Load file" would load it.
  std::optional<std::string> file;
  // Empty unless the arguments make no sense.
  std::string error;
};

// Reads `arguments`, the program's name first. Options Qt takes for itself
// (-platform, -style, ...) count as errors until the application object has
// taken them out.
WindowCommandLine ParseWindowCommandLine(const QStringList& arguments);

extern const char WindowUsageText[];

}  // namespace qvr
