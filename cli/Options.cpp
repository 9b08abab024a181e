#include "Options.h"

namespace qvr::cli {

const char UsageText[] =
    "Usage: qvr-program --check FILE\n"
    "Load FILE, a Motorola S-record program (*.a20), and report what a download\n"
    "would send.\n"
    "\n"
    "  --check FILE   load FILE and report its data or its first fault\n"
    "  --help         show this text\n"
    "  --version      show the version\n"
    "\n"
    "Exit status:\n"
    "  0   done (file loaded)\n"
    "  2   File does not exist (or cannot be opened)\n"
    "  3   Address out of range (data outside 0000-7FFF)\n"
    "  4   Checksum error (also: bad hex digit, no S9 record, S2/S3 records)\n"
    "  64  wrong usage\n";

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
  Options options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") return Options{Command::Help, {}};
    if (arg == "--version") return Options{Command::Version, {}};
    if (arg == "--check") {
      if (i + 1 == args.size()) {
        error = "--check needs a file name";
        return std::nullopt;
      }
      options = {Command::Check, args[++i]};
    } else {
      error = "unknown argument '" + arg + "'";
      return std::nullopt;
    }
  }
  if (options.file.empty()) {
    error = "no file given";
    return std::nullopt;
  }
  return options;
}

}  // namespace qvr::cli
