// qvr-station-bench: how sixteen slots of qvr-station compare with one, on
// lines paced at 9600 baud, and what the window itself costs meanwhile.
#include <QApplication>
#include <QCommandLineParser>
#include <algorithm>
#include <cstdio>

#include "bench/Median.h"
#include "download/Wire.h"
#include "station/bench/StationRound.h"

namespace {

// The defaults match those of the command-line options below.
struct Settings {
  std::size_t slots = 16;
  std::size_t records = 16;
  int rounds = 3;
};

Settings ParseSettings(const QApplication& application) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      "qvr-station with SLOTS slots against one alone, each board paced at 9600 baud.");
  parser.addHelpOption();
  const QCommandLineOption slots("slots", "Slots at once (default 16).", "SLOTS", "16");
  const QCommandLineOption records("records", "Data records a board (default 16; 256 is a full image).", "N",
                                   "16");
  const QCommandLineOption rounds("rounds", "Rounds of each (default 3); each figure is their median.", "N",
                                  "3");
  parser.addOptions({slots, records, rounds});
  parser.process(application);
  // toUInt gives 0 for text that is not a number, so max makes slots at least 1. Records are
  // clamped to 1..256, so 300 becomes 256, and rounds is at least 1, so -2 becomes 1.
  return {.slots = std::max(1U, parser.value(slots).toUInt()),
          .records = std::clamp<std::size_t>(parser.value(records).toUInt(), 1, 256),
          .rounds = std::max(1, parser.value(rounds).toInt())};
}

// Each slot's median over the rounds, and the window's CPU share of all rounds.
struct Figures {
  std::vector<double> seconds;
  double windowCpuShare = 0;
};

// Sorts each round's times by slot index, which relies on result.seconds holding one entry per
// slot in a fixed order.
Figures Run(std::size_t slots, const Settings& settings) {
  std::vector<std::vector<double>> bySlot(slots);
  double cpu = 0;
  double wall = 0;
  for (int round = 0; round < settings.rounds; ++round) {
    const qvr::bench::StationRound result = qvr::bench::RunStationRound(slots, settings.records);
    for (std::size_t slot = 0; slot < slots; ++slot) bySlot[slot].push_back(result.seconds[slot]);
    cpu += result.windowCpuSeconds;
    wall += result.wallSeconds;
  }
  // The CPU share is total CPU over total wall time, not a mean of the rounds' shares; e.g. 0.3 s
  // over 30 s gives 0.01, shown as 1 %.
  Figures figures{.windowCpuShare = cpu / wall};
  for (const auto& times : bySlot) figures.seconds.push_back(qvr::bench::Median(times));
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  // Without a screen the window draws off screen, which costs about what a screen does.
  if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const Settings settings = ParseSettings(application);
  std::printf("qvr-station, kernel + %zu records a board paced at %d baud, median of %d rounds (%s):\n",
              settings.records, qvr::WireLine.baud, settings.rounds,
              qPrintable(QApplication::platformName()));
  // The single slot runs first, in rounds of its own, and the full set of slots afterwards. No
  // round mixes the two.
  const Figures alone = Run(1, settings);
  const Figures together = Run(settings.slots, settings);
  // The fastest and slowest of the per-slot medians.
  const auto [fastest, slowest] = std::minmax_element(together.seconds.begin(), together.seconds.end());
  std::printf("  one slot alone:                            %.2f s a board\n", alone.seconds.front());
  std::printf("  %zu slots at once:                         %.2f-%.2f s a board\n", settings.slots, *fastest,
              *slowest);
  // The slowest slot's median over the lone slot's median; e.g. 10.3 s against 10.0 s prints
  // 1.030.
  std::printf("  slowest of %zu / one alone:                %.3f (target <= 1.050)\n", settings.slots,
              *slowest / alone.seconds.front());
  std::printf("  the window's own thread, %zu slots:        %.2f %% of a core (target < 2 %%)\n",
              settings.slots, 100 * together.windowCpuShare);
  std::printf("  the window's own thread, one slot:         %.2f %% of a core\n", 100 * alone.windowCpuShare);
  return 0;
}
