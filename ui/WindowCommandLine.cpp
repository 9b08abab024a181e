/*
 * Turns the program's arguments into a WindowCommandLine using Qt's parser. It recognises
 * "-h"/"--help", "--version" and at most one file name, and sets an error text when parsing fails
 * or a second name appears. WindowUsageText is what main prints for help.
 */
#include "ui/WindowCommandLine.h"

#include <QCommandLineParser>

namespace qvr {

const char WindowUsageText[] =
    "Usage: qvr-download [FILE]\n"
    "Open the window for downloading a program into a QVR device: load the\n"
    "program, pick the port, press \"Program\". The kernel Velkor.a20 is read from\n"
    "the current directory at start. FILE, a Motorola S-record program (*.a20),\n"
    "is loaded at start as \"Load file\" would load it.\n"
    "\n"
    "  --help      show this text\n"
    "  --version   show the version\n"
    "\n"
    "The options of Qt's applications (-platform, -style, ...) work too.\n";

WindowCommandLine ParseWindowCommandLine(const QStringList& arguments) {
  QCommandLineParser parser;
  // With this mode a single-dash word such as "-version" is read as the long option, not as the
  // letters v, e, r and so on.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
  const QCommandLineOption version(QStringLiteral("version"));
  parser.addOption(help);
  parser.addOption(version);

  WindowCommandLine line;
  // The help and version flags are read whatever parse returned, and the error is only set after
  // them, so main can check help and version first.
  const bool parsed = parser.parse(arguments);
  line.showHelp = parser.isSet(help);
  line.showVersion = parser.isSet(version);
  const QStringList files = parser.positionalArguments();
  if (!parsed) {
    line.error = parser.errorText().toStdString();
  } else if (files.size() > 1) {
    // With "a.a20 b.a20" the error names b.a20; any names after it go unmentioned.
    line.error = "unexpected argument '" + files[1].toStdString() + "'";
  } else if (files.size() == 1) {
    // UTF-8, as the tool keeps file names (common/OpenFile.h opens them).
    line.file = files[0].toStdString();
  }
  return line;
}

}  // namespace qvr
