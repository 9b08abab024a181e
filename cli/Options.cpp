/*
 * Defines qvr-program's command line and turns it into Options. ParseOptions parses with Qt.
 * --help and --version skip all checks. Otherwise it runs five checks in a fixed order, and the
 * first fault found becomes the error: combinations of modes, combinations of record options, the
 * file arguments, then the values of the run options and of the record options. Only after all of
 * them pass does Collect read the values. It therefore dereferences parsed ports and serial places
 * and reads the first positional argument without checking again. HelpText builds the usage text
 * from the same option list, followed by the exit statuses and examples.
 */
#include "cli/Options.h"

#include <QCommandLineParser>
#include <algorithm>
#include <sstream>

#include "common/DatabaseUrl.h"
#include "common/FileIdentity.h"
#include "ports/PortName.h"
#include "record/PasswordFile.h"
#include "run/ExitCodes.h"
#include "run/RecordSession.h"

namespace qvr::cli {

namespace {

// Where QStandardPaths puts the user's data on each system (SpoolFolder).
#ifdef _WIN32
constexpr char DefaultSpoolText[] = "%LOCALAPPDATA%\\qvr-download\\spool";
#else
// This text is shown only in --spool's help. The path actually used is computed by SpoolFolder
// from QStandardPaths.
constexpr char DefaultSpoolText[] = "~/.local/share/qvr-download/spool";
#endif

// Several values are allowed. CheckValues normalises each with ParsePortName and rejects repeats,
// and a given --port replaces the default list in Collect.
const QCommandLineOption PortOption({"p", "port"},
                                    "Serial port: COM1..COM256 (any case) or a device path; default COM1. "
                                    "On Linux COMn is /dev/ttyS(n-1) unless QVR_COMn names a device. A "
                                    "port on a serial device server: tcp://HOST:PORT (raw) or "
                                    "rfc2217://HOST:PORT. A USB adapter by its serial number, whichever "
                                    "socket it is in: usb:SERIAL (see --list-ports). Given several times, "
                                    "the devices on all of them are programmed at once.",
                                    "PORT");
const QCommandLineOption KernelOption("kernel",
                                      "Read the kernel from FILE instead of Velkor.a20 in the current "
                                      "directory.",
                                      "FILE");
const QCommandLineOption RepeatOption("repeat",
                                      "Station: after each board, wait for the next one on the same port "
                                      "and program it; Ctrl-C ends the station with a tally.");
// The value must be a whole number of 1 or more (BoardCount). It is allowed only together with
// --repeat.
const QCommandLineOption CountOption("count", "With --repeat: stop after N boards on each port.", "N");
const QCommandLineOption LogOption("log", "Append one JSON line per board to FILE: a receipt.", "FILE");
const QCommandLineOption JobOption("job",
                                   "Take the program file, the kernel, the ports and the log from JOB, a job "
                                   "file of qvr-station (*.qvrjob); no FILE then.",
                                   "JOB");
const QCommandLineOption OperatorOption("operator",
                                        "Name NAME as the operator in every board's receipt and record row.",
                                        "NAME");
// The value is parsed by ParseSerialPlace twice: first in CheckRecordValues to report a fault,
// then in CollectRecord to keep the result.
const QCommandLineOption SerialOption(
    "serial",
    "Write each board's serial number into the program image at ADDRESS (0000-7FFF, hexadecimal) before "
    "it is sent, as FORMAT: le32, be32, le16, be16, or ascii:N (N decimal digits, zero-padded). The "
    "numbers come from --record; the file on disk never changes.",
    "ADDRESS,FORMAT");
const QCommandLineOption SerialStartOption("serial-start",
                                           "With --serial: the first number of the program's series (default "
                                           "1); a series already past it goes on where it is.",
                                           "N");
const QCommandLineOption SerialOverwriteOption(
    "serial-overwrite", "With --serial: let the number replace the program's own data.");
// In report mode, CollectRecord stores --report's target in the same Options field.
const QCommandLineOption RecordOption(
    "record",
    QString("Keep the serial numbers and one row per board in TARGET: an SQLite file "
            "(made on first use) or postgresql://USER@HOST/DB, the password from "
            "PGPASSWORD or %1.")
        .arg(record::PasswordFile),
    "TARGET");
const QCommandLineOption StationOption("station",
                                       "With --record: this station's name in the record (default: the host "
                                       "name).",
                                       "NAME");
const QCommandLineOption SpoolOption(
    "spool",
    QString("With --record or --report: keep the receipts that cannot reach the record "
            "in DIR until a run reaches it (default: %1).")
        .arg(DefaultSpoolText),
    "DIR");
const QCommandLineOption ReportOption("report",
                                      "Report on the boards in TARGET, in local time: boards per hour, "
                                      "yield and first-pass yield, interrupted boards apart, failures by "
                                      "phase and by place (slot or port), most first, and the serial "
                                      "numbers used, a line for each run of them.",
                                      "TARGET");
const QCommandLineOption SinceOption("since",
                                     "With --report: only the boards started since DATE (2024-05-01 or "
                                     "2024-05-01T08:00), in this machine's local time unless it ends in "
                                     "Z (UTC) or an offset such as +02:00.",
                                     "DATE");
const QCommandLineOption ReportSvgOption(
    "report-svg",
    "With --report: also draw boards per hour and yield into FILE, an SVG "
    "chart.",
    "FILE");
const QCommandLineOption ReportCsvOption("report-csv",
                                         "With --report: also write one line per board into FILE, a CSV "
                                         "table (RFC 4180, UTF-8): started (local time with its offset), "
                                         "station, operator, lot, slot, port, serial, result, phase, "
                                         "seconds, program_sha256, board_id.",
                                         "FILE");
// Sets Options::assumeReset, which stops ConsoleFeedback from reading a line before the download.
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

// Both ParseOptions and HelpText call this, so --help lists exactly the options that parse.
// Compacted short options let "-qy" count as -q and -y. A new option must be added to this list,
// and to the exclusion lists of the checks that concern it.
void Define(QCommandLineParser& parser) {
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
  parser.setApplicationDescription(
      "Download FILE, a Motorola S-record program (*.a20), into a QVR device in bootstrap\n"
      "mode. The kernel Velkor.a20 is read from the current directory, or from --kernel FILE.");
  parser.addPositionalArgument("FILE", "The program file; put -- before a name that starts with -.");
  parser.addOptions(
      {PortOption,        KernelOption,          JobOption,       YesOption,       JsonOption,
       QuietOption,       RepeatOption,          CountOption,     LogOption,       SerialOption,
       SerialStartOption, SerialOverwriteOption, RecordOption,    StationOption,   SpoolOption,
       ReportOption,      SinceOption,           ReportSvgOption, ReportCsvOption, TraceOption,
       OperatorOption,    CheckOption,           ListPortsOption, HelpOption,      VersionOption});
}

// Qt's texts end with a full stop; the pointer to --help follows on the same line.
std::string Fault(const QString& text) {
  // Trailing whitespace and one final full stop are removed, so "bad value." becomes "bad value".
  QString fault = text.trimmed();
  if (fault.endsWith('.')) fault.chop(1);
  return fault.toStdString();
}

// The first of `options` that was given, as "--name", or nothing.
std::optional<QString> FirstGiven(const QCommandLineParser& parser,
                                  std::initializer_list<const QCommandLineOption*> options) {
  // The first option set in list order is the one named. Its last name is used, so "-p" is
  // reported as "--port".
  for (const QCommandLineOption* option : options) {
    if (parser.isSet(*option)) return "--" + option->names().constLast();
  }
  return std::nullopt;
}

// --check and --list-ports send nothing, so the options of a download are refused with them.
// --kernel is absent from this list because --check loads the kernel too; only --list-ports
// refuses it. A job names its own files, ports, log and record, so those options cannot be given
// beside it.
std::optional<std::string> CheckCombinations(const QCommandLineParser& parser) {
  if (parser.isSet(CheckOption) && parser.isSet(ListPortsOption))
    return "--check and --list-ports cannot go together";
  if (parser.isSet(CheckOption) || parser.isSet(ListPortsOption)) {
    const QString mode = parser.isSet(CheckOption) ? "--check" : "--list-ports";
    if (const auto other =
            FirstGiven(parser, {&PortOption, &YesOption, &JsonOption, &QuietOption, &RepeatOption,
                                &CountOption, &LogOption, &TraceOption, &OperatorOption}))
      return (*other + " cannot go with " + mode).toStdString();
  }
  if (parser.isSet(ListPortsOption) && parser.isSet(KernelOption))
    return "--kernel cannot go with --list-ports";
  if (parser.isSet(JobOption)) {
    if (const auto other = FirstGiven(
            parser, {&PortOption, &KernelOption, &LogOption, &CheckOption, &ListPortsOption, &SerialOption,
                     &SerialStartOption, &SerialOverwriteOption, &RecordOption, &StationOption}))
      return (*other + " cannot go with --job: the job names the files, the ports, the log and the record")
          .toStdString();
  }
  if (parser.isSet(JsonOption) && parser.isSet(QuietOption)) return "--json and --quiet cannot go together";
  if (parser.isSet(TraceOption) && parser.isSet(QuietOption)) return "--trace and --quiet cannot go together";
  // This counts the --port values as given, repeats included.
  if (parser.isSet(TraceOption) && parser.values(PortOption).size() > 1)
    return "--trace works with one --port only";
  if (parser.isSet(CountOption) && !parser.isSet(RepeatOption)) return "--count works only with --repeat";
  return std::nullopt;
}

// The options of the record: with --report on their own; --serial only where the series can be kept.
std::optional<std::string> CheckRecordCombinations(const QCommandLineParser& parser) {
  // --report reads the record and nothing else. Apart from the options named below, only --json,
  // --spool and its own --since, --report-svg and --report-csv may go with it.
  if (parser.isSet(ReportOption)) {
    if (const auto other =
            FirstGiven(parser, {&PortOption, &KernelOption, &JobOption, &YesOption, &QuietOption,
                                &RepeatOption, &CountOption, &LogOption, &TraceOption, &CheckOption,
                                &ListPortsOption, &SerialOption, &SerialStartOption, &SerialOverwriteOption,
                                &RecordOption, &StationOption, &OperatorOption}))
      return (*other + " cannot go with --report").toStdString();
  } else if (const auto other = FirstGiven(parser, {&SinceOption, &ReportSvgOption, &ReportCsvOption})) {
    return (*other + " works only with --report").toStdString();
  }
  if (parser.isSet(ListPortsOption)) {
    if (const auto other = FirstGiven(parser, {&SerialOption, &SerialStartOption, &SerialOverwriteOption,
                                               &RecordOption, &StationOption, &SpoolOption}))
      return (*other + " cannot go with --list-ports").toStdString();
  }
  // --serial-start and --serial-overwrite qualify --serial, so either one on its own is refused.
  if (const auto other = FirstGiven(parser, {&SerialStartOption, &SerialOverwriteOption});
      other && !parser.isSet(SerialOption))
    return (*other + " works only with --serial").toStdString();
  // --check may take --serial without --record: the placement can still be checked against the
  // program without keeping a series.
  if (parser.isSet(SerialOption) && !parser.isSet(RecordOption) && !parser.isSet(CheckOption))
    return "--serial needs --record: there is nowhere to keep the series of numbers";
  if (parser.isSet(CheckOption)) {
    if (const auto other = FirstGiven(parser, {&StationOption, &SpoolOption}))
      return (*other + " cannot go with --check").toStdString();
    // With --check, a record is useful only for looking up the next number. Without --serial, it
    // has nothing to do.
    if (parser.isSet(RecordOption) && !parser.isSet(SerialOption))
      return "--record goes with --check only to look up the next --serial number";
  }
  if (parser.isSet(StationOption) && !parser.isSet(RecordOption)) return "--station works only with --record";
  if (parser.isSet(SpoolOption) && !parser.isSet(RecordOption) && !parser.isSet(ReportOption))
    return "--spool works only with --record or --report";
  return std::nullopt;
}

std::optional<std::string> CheckFiles(const QCommandLineParser& parser) {
  const QStringList files = parser.positionalArguments();
  // The first mode that is set decides the answer and ends the check. CheckRecordCombinations has
  // already refused --report together with --list-ports.
  for (const auto* mode : {&ListPortsOption, &ReportOption}) {
    if (!parser.isSet(*mode)) continue;
    if (!files.isEmpty())
      return ("--" + mode->names().constFirst() + " takes no file, got '" + files.first() + "'")
          .toStdString();
    return std::nullopt;
  }
  if (parser.isSet(JobOption)) {
    if (!files.isEmpty()) return ("--job takes no FILE, got '" + files.first() + "'").toStdString();
    return std::nullopt;
  }
  // Every other mode needs exactly one FILE with a non-empty name. Collect relies on this when it
  // reads the first positional argument.
  if (files.isEmpty()) return "no FILE given";
  if (files.size() > 1) return ("one FILE only, got also '" + files.at(1) + "'").toStdString();
  if (files.first().isEmpty()) return "the FILE name is empty";
  return std::nullopt;
}

// A non-number, or a number too large for int, leaves `number` false. Zero and negative counts are
// refused too, so "0" gives nullopt and "5" gives 5.
std::optional<int> BoardCount(const QCommandLineParser& parser) {
  bool number = false;
  const int count = parser.value(CountOption).toInt(&number);
  if (!number || count < 1) return std::nullopt;
  return count;
}

std::optional<std::string> CheckValues(const QCommandLineParser& parser) {
  std::vector<std::string> ports;
  // Each name is normalised before the duplicate test, so two spellings that ParsePortName maps to
  // one port count as given twice.
  for (const QString& port : parser.values(PortOption)) {
    if (port.isEmpty()) return "--port needs a port name, got ''";
    std::string error;
    const std::optional<std::string> name = ParsePortName(port.toStdString(), error);
    if (!name) return "--port " + error;
    if (std::find(ports.begin(), ports.end(), *name) != ports.end())
      return "--port " + *name + " is given twice";
    ports.push_back(*name);
  }
  if (parser.isSet(KernelOption) && parser.value(KernelOption).isEmpty())
    return "--kernel needs a file name, got ''";
  if (parser.isSet(LogOption) && parser.value(LogOption).isEmpty()) return "--log needs a file name, got ''";
  if (parser.isSet(JobOption) && parser.value(JobOption).isEmpty()) return "--job needs a file name, got ''";
  // BoardCount is reused here so that the check and Collect agree on what counts as valid.
  if (parser.isSet(CountOption) && !BoardCount(parser))
    return ("--count needs a number of boards from 1, got '" + parser.value(CountOption) + "'").toStdString();
  return std::nullopt;
}

std::optional<std::string> CheckName(const QCommandLineParser& parser, const QCommandLineOption& option,
                                     const char* what) {
  // Only an option that was given with an empty value is a fault. An option not given passes.
  if (!parser.isSet(option) || !parser.value(option).isEmpty()) return std::nullopt;
  return "--" + option.names().constFirst().toStdString() + " needs " + what + ", got ''";
}

std::optional<std::string> CheckTarget(const QCommandLineParser& parser, const QCommandLineOption& option) {
  if (!parser.isSet(option)) return std::nullopt;
  const std::string name = "--" + option.names().constFirst().toStdString();
  if (parser.value(option).isEmpty()) return name + " needs a file or a postgresql:// URL, got ''";
  // The target is parsed now, so a malformed file name or URL stops the run before any port or
  // database is opened.
  if (const auto fault = run::TargetFault(parser.value(option))) return name + ": " + *fault;
  return std::nullopt;
}

std::optional<std::string> CheckSerialStart(const QCommandLineParser& parser, const SerialPlace& place) {
  if (!parser.isSet(SerialStartOption)) return std::nullopt;
  bool number = false;
  const qint64 start = parser.value(SerialStartOption).toLongLong(&number);
  // A text that is not a number is passed on as -1. SerialStartFault then words the allowed range,
  // and the message quotes the text as given.
  const auto fault = number ? SerialStartFault(start, place) : SerialStartFault(-1, place);
  if (!fault) return std::nullopt;
  return "--serial-start needs " + *fault + ", got '" + parser.value(SerialStartOption).toStdString() + "'";
}

std::optional<std::string> CheckRecordValues(const QCommandLineParser& parser) {
  if (parser.isSet(SerialOption)) {
    std::string error;
    const auto place = ParseSerialPlace(parser.value(SerialOption).toStdString(), error);
    if (!place) return "--serial " + error;
    // The start is checked only after the place parses, because the range it must fit depends on
    // the format.
    if (auto fault = CheckSerialStart(parser, *place)) return fault;
  }
  for (const auto* target : {&RecordOption, &ReportOption}) {
    if (auto fault = CheckTarget(parser, *target)) return fault;
  }
  if (auto fault = CheckName(parser, StationOption, "a name")) return fault;
  if (auto fault = CheckName(parser, OperatorOption, "a name")) return fault;
  if (auto fault = CheckName(parser, SpoolOption, "a folder")) return fault;
  if (auto fault = CheckName(parser, ReportSvgOption, "a file name")) return fault;
  if (auto fault = CheckName(parser, ReportCsvOption, "a file name")) return fault;
  // The same ParseSince that the report uses checks the value here, so an accepted --since always
  // parses later.
  if (parser.isSet(SinceOption) && !ParseSince(parser.value(SinceOption)))
    return "--since needs a date such as 2024-05-01 or 2024-05-01T08:00, got '" +
           parser.value(SinceOption).toStdString() + "'";
  return std::nullopt;
}

void CollectRecord(const QCommandLineParser& parser, Options& options) {
  std::string ignored;
  // Errors are ignored because CheckRecordValues has already accepted every value read here.
  // --serial-start overwrites the default only when it was given.
  if (parser.isSet(SerialOption))
    options.serial = ParseSerialPlace(parser.value(SerialOption).toStdString(), ignored);
  if (parser.isSet(SerialStartOption)) options.serialStart = parser.value(SerialStartOption).toLongLong();
  options.serialOverwrite = parser.isSet(SerialOverwriteOption);
  // Options::record holds --report's target in report mode and --record's otherwise. When neither
  // is given, it is empty.
  options.record = parser.value(parser.isSet(ReportOption) ? ReportOption : RecordOption).toStdString();
  options.station = parser.value(StationOption).toStdString();
  options.spool = parser.value(SpoolOption).toStdString();
  options.since = parser.value(SinceOption).toStdString();
  options.reportSvg = parser.value(ReportSvgOption).toStdString();
  options.reportCsv = parser.value(ReportCsvOption).toStdString();
}

Options Collect(const QCommandLineParser& parser) {
  Options options;
  // A later mode would override an earlier one, but the checks allow at most one of them to be
  // set.
  if (parser.isSet(CheckOption)) options.command = Command::Check;
  if (parser.isSet(ListPortsOption)) options.command = Command::ListPorts;
  if (parser.isSet(ReportOption)) options.command = Command::Report;
  options.jobFile = parser.value(JobOption).toStdString();
  if (options.command != Command::ListPorts && options.command != Command::Report && options.jobFile.empty())
    options.file = parser.positionalArguments().first().toStdString();
  // Options' default port list is cleared only when --port was given. ParsePortName is
  // dereferenced because CheckValues has already accepted every value.
  if (parser.isSet(PortOption)) {
    options.ports.clear();
    std::string ignored;
    for (const QString& port : parser.values(PortOption))
      options.ports.push_back(*ParsePortName(port.toStdString(), ignored));
  }
  if (parser.isSet(KernelOption)) options.kernel = parser.value(KernelOption).toStdString();
  options.repeat = parser.isSet(RepeatOption);
  // This is left unset without --count, which Options keeps as an empty count.
  if (parser.isSet(CountOption)) options.count = BoardCount(parser);
  options.logFile = parser.value(LogOption).toStdString();
  options.assumeReset = parser.isSet(YesOption);
  options.json = parser.isSet(JsonOption);
  options.quiet = parser.isSet(QuietOption);
  options.trace = parser.isSet(TraceOption);
  options.operatorName = parser.value(OperatorOption).toStdString();
  CollectRecord(parser, options);
  return options;
}

}  // namespace

std::optional<std::string> SharedFileFault(const Options& options) {
  // A database URL is not a file name, so it takes part as an empty name. The two indexes
  // SharedFile returns pick the labels for the message and the second file's name.
  const std::vector<std::pair<std::string, std::string>> files{
      {"FILE", options.file},
      {"--kernel", options.kernel},
      {"--log", options.logFile},
      {"--record", IsDatabaseUrl(options.record) ? "" : options.record}};
  std::vector<std::string> names;
  for (const auto& file : files) names.push_back(file.second);
  const auto shared = SharedFile(names);
  if (!shared) return std::nullopt;
  const auto& [first, second] = *shared;
  return files[first].first + " and " + files[second].first + " name one file, " + files[second].second +
         ": give each its own file";
}

std::optional<Options> ParseOptions(const QStringList& arguments, std::string& error) {
  QCommandLineParser parser;
  Define(parser);
  if (!parser.parse(arguments)) {
    error = Fault(parser.errorText());
    return std::nullopt;
  }
  Options options;
  // --help and --version return an Options with only the command set. No other check runs, so they
  // work beside any other options.
  if (parser.isSet(HelpOption))
    options.command = Command::Help;
  else if (parser.isSet(VersionOption))
    options.command = Command::Version;
  if (options.command != Command::Program) return options;
  for (const auto& check :
       {CheckCombinations, CheckRecordCombinations, CheckFiles, CheckValues, CheckRecordValues}) {
    if (const auto fault = check(parser)) {
      error = *fault;
      return std::nullopt;
    }
  }
  return Collect(parser);
}

// QDate would read the date of "2024-05-01T08:00" and drop its time; a date
// alone is the start of that day.
std::optional<QDateTime> ParseSince(const QString& text) {
  // Qt's ISO form takes either a date or a date with time. Text without a zone is read as local
  // time. The result is converted to UTC so it can be compared in one time base.
  const QDateTime time = QDateTime::fromString(text, Qt::ISODate);
  if (!time.isValid()) return std::nullopt;
  return time.toUTC();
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
       << "  or:  qvr-program --list-ports\n"
       << "  or:  qvr-program --report TARGET [--since DATE] [--json] [--report-svg FILE] [--report-csv "
          "FILE]\n\n"
       << qtHelp.mid(qtHelp.indexOf('\n') + 1).toStdString() << "\nExit status:\n";
  // Each status is padded so that its meaning starts in the same column. Status 2 gets 4 spaces,
  // 13 gets 3, and 130 gets 2, so every meaning starts 7 characters into the line.
  for (const run::ExitStatusRow& row : run::ExitStatusTable) {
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
       << "  qvr-program -p /dev/ttyUSB0 --repeat --serial 7FF0,le32 --record line.sqlite myprog.a20\n"
       << "      a station that writes a serial number into each board and keeps a row for each\n"
       << "  qvr-program --job door.qvrjob --repeat\n"
       << "      a bench as a job of qvr-station names it\n"
       << "  qvr-program --report line.sqlite --since 2024-05-01\n"
       << "      boards per hour, yield, failures, and the serial numbers used\n"
       << "  qvr-program --report line.sqlite --since 2024-05-01 --report-svg day.svg --report-csv day.csv\n"
       << "      the same, a chart of it, and a table of every board for other systems\n";
  return text.str();
}

}  // namespace qvr::cli
