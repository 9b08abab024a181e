#pragma once

#include <QDateTime>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

#include "images/Image.h"
#include "images/SerialNumber.h"

namespace qvr::cli {

enum class Command { Help, Version, Check, ListPorts, Program, Report };

struct Options {
  Command command = Command::Program;
  std::string file;
  std::vector<std::string> ports{"COM1"};  // one download at a time on each
  std::string kernel = KernelFileName;     // --kernel: by default from the current directory
  bool assumeReset = false;                // --yes: the device is already in bootstrap mode
  bool trace = false;
  bool json = false;                  // standard output carries JSON lines only
  bool quiet = false;                 // only failures are printed
  bool repeat = false;                // station: one board after another on each port
  std::optional<int> count;           // boards per port before the station ends
  std::string logFile;                // receipts, one JSON line per board
  std::optional<SerialPlace> serial;  // where each board's serial number goes
  std::int64_t serialStart = 1;       // the first number of a new series
  bool serialOverwrite = false;       // the number may replace the program's own data
  std::string record;                 // --record TARGET, or --report TARGET
  std::string station;                // the station's name in the record; empty: the host name
  std::string spool;                  // receipts kept while the record cannot be reached; empty: the default
  std::string since;                  // --report: boards started since this date
  std::string reportSvg;              // --report: the chart's file
  std::string reportCsv;              // --report: the boards' table, one line per board
  std::string jobFile;                // --job: the program, kernel, ports and log come from it
  std::vector<std::string> slots;     // --job: the slot of each port, in their order
  std::string operatorName;           // --operator: who runs the line, in every receipt and row
};

// Parses the command line, program name first; nullopt with `error` set to
// one line naming the fault when it makes no sense.
std::optional<Options> ParseOptions(const QStringList& arguments, std::string& error);

// The files of a run are files of their own: FILE, --kernel, --log and an
// SQLite --record, told apart by what they are, not by their names. The
// fault naming the two that are one file, or nothing.
std::optional<std::string> SharedFileFault(const Options& options);

// --since: "2024-05-01" (from the start of that day), or a time such as
// "2024-05-01T08:00"; the machine's local time unless it ends in Z or names
// its offset. In UTC, as the record keeps its times.
std::optional<QDateTime> ParseSince(const QString& text);

// The text of --help: options, exit statuses and examples.
std::string HelpText();

}  // namespace qvr::cli
