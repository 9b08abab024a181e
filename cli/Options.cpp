#include "cli/Options.h"

#include <QCommandLineParser>
#include <QRegularExpression>
#include <algorithm>
#include <sstream>

#include "cli/ExitCodes.h"

namespace qvr::cli {

namespace {

const QCommandLineOption PortOption({"p", "port"},
                                    "Serial port: COM1..COM4 (any case) or a device path; default COM1. On "
                                    "Linux COMn is /dev/ttyS(n-1) unless QVR_COMn names a device. A port "
                                    "on a serial device server: tcp://HOST:PORT (raw) or "
                                    "rfc2217://HOST:PORT. Given several times, the devices on all of them "
                                    "are programmed at once.",
                                    "PORT");
const QCommandLineOption KernelOption("kernel",
                                      "Read the kernel from FILE instead of Velkor.a20 in the current "
                                      "directory.",
                                      "FILE");
const QCommandLineOption RepeatOption("repeat",
                                      "Station: after each board, wait for the next one on the same port "
                                      "and program it; Ctrl-C ends the station with a tally.");
const QCommandLineOption CountOption("count", "With --repeat: stop after N boards on each port.", "N");
const QCommandLineOption LogOption("log", "Append one JSON line per board to FILE: a receipt.", "FILE");
const QCommandLineOption JobOption("job",
                                   "Take the program file, the kernel, the ports and the log from JOB, a job "
                                   "file of qvr-station (*.qvrjob); no FILE then.",
                                   "JOB");
const QCommandLineOption YesOption({"y", "yes"},
                                   "Do not wait for Enter after \"Reset QVR before proceding\": the device "
                                   "is already in bootstrap mode.");
const QCommandLineOption JsonOption("json",
                                    "Print only JSON objects on standard output, one a line, the last "
                                    "one the result.");
const QCommandLineOption QuietOption({"q", "quiet"}, "Print only failures.");
const QCommandLineOption TraceOption("trace", "Print every byte sent and received, with time stamps.");
const QCommandLineOption CheckOption("check",
                                     "Load FILE and the kernel and report their data or their first fault; "
                                     "send nothing.");
const QCommandLineOption ListPortsOption("list-ports", "List the serial ports of this machine.");
const QCommandLineOption HelpOption({"h", "help"}, "Show this text.");
const QCommandLineOption VersionOption({"V", "version"}, "Show the version.");

void Define(QCommandLineParser& parser) {
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
  parser.setApplicationDescription(
      "Download FILE, a Motorola S-record program (*.a20), into a QVR device in bootstrap\n"
      "mode. The kernel Velkor.a20 is read from the current directory, or from --kernel FILE.");
  parser.addPositionalArgument("FILE", "The program file; put -- before a name that starts with -.");
  parser.addOptions({PortOption, KernelOption, JobOption, YesOption, JsonOption, QuietOption, RepeatOption,
                     CountOption, LogOption, TraceOption, CheckOption, ListPortsOption, HelpOption,
                     VersionOption});
}

// Qt's texts end with a full stop; the pointer to --help follows on the same line.
std::string Fault(const QString& text) {
  QString fault = text.trimmed();
  if (fault.endsWith('.')) fault.chop(1);
  return fault.toStdString();
}

// The first of `options` that was given, as "--name", or nothing.
std::optional<QString> FirstGiven(const QCommandLineParser& parser,
                                  std::initializer_list<const QCommandLineOption*> options) {
  for (const QCommandLineOption* option : options) {
    if (parser.isSet(*option)) return "--" + option->names().constLast();
  }
  return std::nullopt;
}

std::optional<std::string> CheckCombinations(const QCommandLineParser& parser) {
  if (parser.isSet(CheckOption) && parser.isSet(ListPortsOption))
    return "--check and --list-ports cannot go together";
  if (parser.isSet(CheckOption) || parser.isSet(ListPortsOption)) {
    const QString mode = parser.isSet(CheckOption) ? "--check" : "--list-ports";
    if (const auto other = FirstGiven(parser, {&PortOption, &YesOption, &JsonOption, &QuietOption,
                                               &RepeatOption, &CountOption, &LogOption, &TraceOption}))
      return (*other + " cannot go with " + mode).toStdString();
  }
  if (parser.isSet(ListPortsOption) && parser.isSet(KernelOption))
    return "--kernel cannot go with --list-ports";
  if (parser.isSet(JobOption)) {
    if (const auto other =
            FirstGiven(parser, {&PortOption, &KernelOption, &LogOption, &CheckOption, &ListPortsOption}))
      return (*other + " cannot go with --job: the job names the files, the ports and the log").toStdString();
  }
  if (parser.isSet(JsonOption) && parser.isSet(QuietOption)) return "--json and --quiet cannot go together";
  if (parser.isSet(TraceOption) && parser.isSet(QuietOption)) return "--trace and --quiet cannot go together";
  if (parser.isSet(TraceOption) && parser.values(PortOption).size() > 1)
    return "--trace works with one --port only";
  if (parser.isSet(CountOption) && !parser.isSet(RepeatOption)) return "--count works only with --repeat";
  return std::nullopt;
}

std::optional<std::string> CheckFiles(const QCommandLineParser& parser) {
  const QStringList files = parser.positionalArguments();
  if (parser.isSet(ListPortsOption)) {
    if (!files.isEmpty()) return ("--list-ports takes no file, got '" + files.first() + "'").toStdString();
    return std::nullopt;
  }
  if (parser.isSet(JobOption)) {
    if (!files.isEmpty()) return ("--job takes no FILE, got '" + files.first() + "'").toStdString();
    return std::nullopt;
  }
  if (files.isEmpty()) return "no FILE given";
  if (files.size() > 1) return ("one FILE only, got also '" + files.at(1) + "'").toStdString();
  if (files.first().isEmpty()) return "the FILE name is empty";
  return std::nullopt;
}

std::optional<int> BoardCount(const QCommandLineParser& parser) {
  bool number = false;
  const int count = parser.value(CountOption).toInt(&number);
  if (!number || count < 1) return std::nullopt;
  return count;
}

std::optional<std::string> CheckValues(const QCommandLineParser& parser) {
  std::vector<std::string> ports;
  for (const QString& port : parser.values(PortOption)) {
    if (port.isEmpty()) return "--port needs a port name, got ''";
    const std::string name = NormalPortName(port.toStdString());
    if (std::find(ports.begin(), ports.end(), name) != ports.end())
      return "--port " + name + " is given twice";
    ports.push_back(name);
  }
  if (parser.isSet(KernelOption) && parser.value(KernelOption).isEmpty())
    return "--kernel needs a file name, got ''";
  if (parser.isSet(LogOption) && parser.value(LogOption).isEmpty()) return "--log needs a file name, got ''";
  if (parser.isSet(JobOption) && parser.value(JobOption).isEmpty()) return "--job needs a file name, got ''";
  if (parser.isSet(CountOption) && !BoardCount(parser))
    return ("--count needs a number of boards from 1, got '" + parser.value(CountOption) + "'").toStdString();
  return std::nullopt;
}

Options Collect(const QCommandLineParser& parser) {
  Options options;
  if (parser.isSet(CheckOption)) options.command = Command::Check;
  if (parser.isSet(ListPortsOption)) options.command = Command::ListPorts;
  options.jobFile = parser.value(JobOption).toStdString();
  if (options.command != Command::ListPorts && options.jobFile.empty())
    options.file = parser.positionalArguments().first().toStdString();
  if (parser.isSet(PortOption)) {
    options.ports.clear();
    for (const QString& port : parser.values(PortOption))
      options.ports.push_back(NormalPortName(port.toStdString()));
  }
  if (parser.isSet(KernelOption)) options.kernel = parser.value(KernelOption).toStdString();
  options.repeat = parser.isSet(RepeatOption);
  if (parser.isSet(CountOption)) options.count = BoardCount(parser);
  options.logFile = parser.value(LogOption).toStdString();
  options.assumeReset = parser.isSet(YesOption);
  options.json = parser.isSet(JsonOption);
  options.quiet = parser.isSet(QuietOption);
  options.trace = parser.isSet(TraceOption);
  return options;
}

}  // namespace

std::optional<Options> ParseOptions(const QStringList& arguments, std::string& error) {
  QCommandLineParser parser;
  Define(parser);
  if (!parser.parse(arguments)) {
    error = Fault(parser.errorText());
    return std::nullopt;
  }
  Options options;
  if (parser.isSet(HelpOption))
    options.command = Command::Help;
  else if (parser.isSet(VersionOption))
    options.command = Command::Version;
  if (options.command != Command::Program) return options;
  for (const auto& check : {CheckCombinations, CheckFiles, CheckValues}) {
    if (const auto fault = check(parser)) {
      error = *fault;
      return std::nullopt;
    }
  }
  return Collect(parser);
}

std::string NormalPortName(const std::string& name) {
  static const QRegularExpression comName("^com([0-9]+)$", QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch match = comName.match(QString::fromStdString(name));
  return match.hasMatch() ? "COM" + match.captured(1).toStdString() : name;
}

std::string HelpText() {
  QCommandLineParser parser;
  Define(parser);
  // Qt's own first line names the program by the path it was started with.
  const QString qtHelp = parser.helpText();
  std::ostringstream text;
  // The "or:" lines are the form help2man turns into the manual page's synopsis.
  text << "Usage: qvr-program [options] FILE\n"
       << "  or:  qvr-program [options] --job JOB\n"
       << "  or:  qvr-program [--kernel FILE] --check FILE\n"
       << "  or:  qvr-program --list-ports\n\n"
       << qtHelp.mid(qtHelp.indexOf('\n') + 1).toStdString() << "\nExit status:\n";
  for (const ExitStatusRow& row : ExitStatusTable) {
    text << "  " << row.status
         << std::string(row.status < 10    ? 4
                        : row.status < 100 ? 3
                                           : 2,
                        ' ')
         << row.meaning << '\n';
  }
  text << "\nExamples:\n"
       << "  qvr-program --check myprog.a20\n"
       << "      check a program file; nothing is sent\n"
       << "  qvr-program --port /dev/ttyUSB0 myprog.a20\n"
       << "      program a device through a USB serial adapter\n"
       << "  QVR_COM1=/dev/ttyUSB0 qvr-program --yes --json myprog.a20\n"
       << "      the same from a script: no wait for Enter, one JSON object a line\n"
       << "  qvr-program --list-ports\n"
       << "      list the serial ports of this machine\n"
       << "  qvr-program -p /dev/ttyUSB0 -p /dev/ttyUSB1 --repeat --log receipts.jsonl myprog.a20\n"
       << "      a bench: two boards at a time, one after another, a receipt for each\n"
       << "  qvr-program --job door.qvrjob --repeat\n"
       << "      the same bench as a job of qvr-station names it\n";
  return text.str();
}

}  // namespace qvr::cli
