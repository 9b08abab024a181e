#include "Options.h"

namespace qvr::cli {

const char UsageText[] =
    "Usage: qvr-program [--port PORT] [--kernel FILE] [--yes] [--trace] FILE\n"
    "       qvr-program [--kernel FILE] --check FILE\n"
    "       qvr-program --list-ports\n"
    "Download FILE, a Motorola S-record program (*.a20), into a QVR device in\n"
    "bootstrap mode. The kernel Velkor.a20 is read from the current directory.\n"
    "\n"
    "  --port PORT    serial port: COM1..COM4 or a device path (default COM1);\n"
    "                 on Linux COMn is /dev/ttyS(n-1) unless QVR_COMn names a device\n"
    "  --kernel FILE  read the kernel from FILE (default: Velkor.a20 in the current\n"
    "                 directory)\n"
    "  --yes          do not wait for Enter after \"Reset QVR before proceding\"\n"
    "  --trace        print every byte sent and received, with time stamps\n"
    "  --check FILE   load FILE and the kernel, report their data or first fault;\n"
    "                 send nothing\n"
    "  --list-ports   list the serial ports of this machine\n"
    "  --help         show this text\n"
    "  --version      show the version\n"
    "\n"
    "Exit status:\n"
    "  0    Programming ok (with --check: file loaded)\n"
    "  2    File does not exist (or cannot be opened)\n"
    "  3    Address out of range (data outside 0000-7FFF)\n"
    "  4    Checksum error (also: bad hex digit, no S9 record, S2/S3 records)\n"
    "  6    Cannot open COM port\n"
    "  7    No response from QVR\n"
    "  8    Illegal response from QVR\n"
    "  9    Erase error\n"
    "  10   Programming error (a record was refused, or QVR answered out of step)\n"
    "  11   the serial port failed (unplugged adapter, I/O error)\n"
    "  12   No response from target (a record was not acknowledged)\n"
    "  13   Can not load 'Velkor.a20' (the kernel is missing or broken; nothing sent)\n"
    "  64   wrong usage\n"
    "  130  interrupted (Ctrl-C, SIGTERM)\n";

namespace {

bool TakeValue(const std::vector<std::string>& args, std::size_t& i, std::string& value, std::string& error) {
  if (i + 1 == args.size()) {
    error = args[i] + " needs a value";
    return false;
  }
  value = args[++i];
  return true;
}

Options Only(Command command) {
  Options options;
  options.command = command;
  return options;
}

}  // namespace

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
  Options options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") return Only(Command::Help);
    if (arg == "--version") return Only(Command::Version);
    if (arg == "--list-ports") return Only(Command::ListPorts);
    if (arg == "--yes" || arg == "-y") {
      options.assumeReset = true;
    } else if (arg == "--trace") {
      options.trace = true;
    } else if (arg == "--port" || arg == "-p") {
      if (!TakeValue(args, i, options.port, error)) return std::nullopt;
    } else if (arg == "--kernel") {
      if (!TakeValue(args, i, options.kernel, error)) return std::nullopt;
    } else if (arg == "--check") {
      options.command = Command::Check;
      if (!TakeValue(args, i, options.file, error)) return std::nullopt;
    } else if (arg.starts_with("-") || !options.file.empty()) {
      error = "unexpected argument '" + arg + "'";
      return std::nullopt;
    } else {
      options.file = arg;
    }
  }
  if (options.file.empty()) {
    error = "no file given";
    return std::nullopt;
  }
  return options;
}

}  // namespace qvr::cli
