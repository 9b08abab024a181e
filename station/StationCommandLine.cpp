/*
 * Turns the station's arguments into a StationCommandLine, with the usage text it answers beside
 * it. The flags and the operator's name are read even when parsing fails, so the caller still
 * learns of --help. Only one error is kept, checked in this order: the parser's own, a second JOB,
 * --start without a JOB, then a misused --operator.
 */
#include "station/StationCommandLine.h"

#include <QCommandLineParser>
#include <QFile>

namespace qvr::station {

const char StationUsageText[] =
    "Usage: qvr-station [--start] [JOB]\n"
    "Open the station window for a bench that programs QVR devices all day: one\n"
    "tile for each slot of the job JOB (a *.qvrjob file), each slot programming a\n"
    "board as soon as one is put into its fixture and waiting for it to be taken\n"
    "out before the next. Without JOB the last job opens again.\n"
    "\n"
    "  --start     start every slot at once, as a bench PC that starts the\n"
    "              station when it boots; the window fills the screen\n"
    "  --operator NAME\n"
    "              with --start: NAME runs the line, in every board's receipt\n"
    "              and record row (Start asks it otherwise)\n"
    "  --help      show this text\n"
    "  --version   show the version\n"
    "\n"
    "Keys: F5 starts every slot, F6 stops them, F11 fills the screen; Tab goes\n"
    "from tile to tile.\n"
    "\n"
    "A job file (JSON, see the manual page) names the program, the kernel, the\n"
    "log of receipts, the record and serial numbers if the line keeps them, and\n"
    "the slots, each with the port of its fixture: a device\n"
    "path, COMn, tcp://HOST:PORT, rfc2217://HOST:PORT, or usb:SERIAL, the USB\n"
    "serial adapter with that serial number whichever socket it is in. It may\n"
    "also lay out the fixtures, name the reject tray, name the lot and its\n"
    "quantity, stop a fixture after failures in a row, lock the job behind the\n"
    "line engineer's PIN, and have each board's label scanned.\n"
    "qvr-program --job JOB programs the same boards from the command line.\n"
    "\n"
    "The options of Qt's applications (-platform, -style, ...) work too.\n";

namespace {

// The Start button asks who runs the line; --operator stands for it at --start.
std::string OperatorFault(const StationCommandLine& line) {
  // Checked before the name, so "--operator x" without --start reports the pairing, not the name.
  if (!line.start) return "--operator goes with --start: Start asks who runs the line";
  // The name was trimmed when read, so a name of only spaces also lands here.
  if (line.operatorName.empty()) return "--operator needs a name, got ''";
  return "";
}

}  // namespace

StationCommandLine ParseStationCommandLine(const QStringList& arguments) {
  QCommandLineParser parser;
  // Lets a single dash stand for two, as in -start or -operator, rather than reading the word as a
  // run of one-letter options.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
  const QCommandLineOption version(QStringLiteral("version"));
  const QCommandLineOption start(QStringLiteral("start"));
  const QCommandLineOption operatorName(QStringLiteral("operator"), {}, QStringLiteral("NAME"));
  parser.addOptions({help, version, start, operatorName});

  StationCommandLine line;
  // parse, unlike process, neither prints nor exits on an error or on --help; the caller decides
  // what to show.
  const bool parsed = parser.parse(arguments);
  line.showHelp = parser.isSet(help);
  line.showVersion = parser.isSet(version);
  line.start = parser.isSet(start);
  line.operatorName = parser.value(operatorName).trimmed().toStdString();
  const QStringList jobs = parser.positionalArguments();
  if (!parsed) {
    line.error = parser.errorText().toStdString();
  } else if (jobs.size() > 1) {
    // For example "a.qvrjob b.qvrjob" gives "unexpected argument 'b.qvrjob'".
    line.error = "unexpected argument '" + jobs[1].toStdString() + "'";
  } else if (jobs.size() == 1) {
    // The name's own bytes, as the file system has them.
    line.job = QFile::encodeName(jobs[0]).toStdString();
  } else if (line.start) {
    line.error = "--start needs a JOB";
  }
  // Only when no earlier error was found and --operator was given, so --start alone leaves
  // operatorName empty without an error.
  if (line.error.empty() && parser.isSet(operatorName)) line.error = OperatorFault(line);
  return line;
}

}  // namespace qvr::station
