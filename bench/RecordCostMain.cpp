// qvr-record-bench: what the record costs a board, its number with its row
// and its receipt, on one TARGET as --record takes it; built for Windows too,
// where scripts/bench-windows runs it under wine.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <algorithm>
#include <cstdio>

#include "bench/RecordCost.h"
#include "record/Target.h"

// Opens one TARGET, records boards on it one after another, and prints the median time of each
// step and their share of one board's time.
int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription("The record's time a board on TARGET, one board after another.");
  parser.addHelpOption();
  const QCommandLineOption boards("boards", "Boards (default 200); each figure is their median.", "N", "200");
  const QCommandLineOption boardSeconds("board-seconds", "A board's time, for the record's share of it.", "S",
                                        "3.8");
  parser.addOptions({boards, boardSeconds});
  parser.addPositionalArgument("TARGET",
                               "An SQLite file or postgresql://USER@HOST/DB, as --record takes it.");
  parser.process(application);
  // Anything but exactly one TARGET shows help and exits with status 64.
  if (parser.positionalArguments().size() != 1) parser.showHelp(64);

  QString error;
  const auto target = qvr::record::ParseTarget(parser.positionalArguments().front(), error);
  if (!target) {
    std::fprintf(stderr, "qvr-record-bench: %s\n", qPrintable(error));
    // A TARGET that does not parse also exits with 64, the usage error.
    return 64;
  }
  // toInt gives 0 on text that is not a number, and max raises that, and any negative count, to 1.
  const int count = std::max(1, parser.value(boards).toInt());
  const auto cost = qvr::bench::RecordCostMs(*target, count);
  // RecordCostMs has already printed the reason on standard error.
  if (!cost) return 1;
  const double seconds = parser.value(boardSeconds).toDouble();
  // Milliseconds over seconds, divided by 10, gives a percentage. For example, 1.5 ms and 2.3 ms
  // on a 3.8 s board give 3.8 / 10 / 3.8 = 0.100 %.
  std::printf("%s: number and row %.2f ms, receipt %.2f ms (medians of %d); %.3f %% of a board's %.2f s\n",
              qPrintable(target->Name()), cost->start, cost->finish, count,
              (cost->start + cost->finish) / 10 / seconds, seconds);
  return 0;
}
