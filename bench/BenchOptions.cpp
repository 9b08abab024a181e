/*
 * Turns the command line into BenchOptions using Qt's parser. There is a help option, a bounded
 * record count for the paced runs, and a flag that limits the run to the record and job figures.
 * Defaults come from the struct's own initialisers, so the help text always shows the values
 * actually used.
 */
#include "bench/BenchOptions.h"

#include <QCommandLineParser>
#include <cstdio>
#include <cstdlib>

#include "download/ProgramRecords.h"
#include "download/Wire.h"
#include "images/Image.h"

namespace qvr::bench {

BenchOptions ParseBenchOptions(const QCoreApplication& application) {
  BenchOptions options;
  // The upper bound is the number of blocks in a full image, so the paced runs can never ask for
  // more records than the program image holds.
  constexpr std::size_t MaxRecords = ImageSize / BlockSize;
  QCommandLineParser parser;
  parser.setApplicationDescription("Prints the download's speed figures against simulated devices.");
  parser.addHelpOption();
  const QCommandLineOption pacedRecords(
      "paced-records",
      QString("Data records each device gets in the paced runs, 1-%1 (default %2; %1 is a full image, "
              "about 75 s a run).")
          .arg(MaxRecords)
          .arg(options.pacedRecords),
      "N");
  parser.addOption(pacedRecords);
  const QCommandLineOption recordOnly(
      "record-only",
      "Print only the figures of the record (--record) and of a job's check, not the download's.");
  parser.addOption(recordOnly);
  // process() itself prints help or an unknown-option error and exits, so the code below only sees
  // a valid set of options.
  parser.process(application);
  if (parser.isSet(pacedRecords)) {
    bool number = false;
    const unsigned records = parser.value(pacedRecords).toUInt(&number);
    // toUInt fails on text such as "12x" or "-3". A count of 0, or one above MaxRecords, is
    // refused too, with exit status 2.
    if (!number || records < 1 || records > MaxRecords) {
      std::fprintf(stderr, "qvr-bench: --paced-records: '%s' is not a number from 1 to %zu\n",
                   qPrintable(parser.value(pacedRecords)), MaxRecords);
      std::exit(2);
    }
    options.pacedRecords = records;
  }
  options.recordOnly = parser.isSet(recordOnly);
  return options;
}

}  // namespace qvr::bench
