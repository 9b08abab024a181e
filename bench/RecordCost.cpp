/*
 * Times the two record steps of a board on one open connection: StartNumberedBoard, which takes
 * the number together with the row, and FinishBoard, which writes the receipt. Many boards are
 * reduced to medians in milliseconds. Each board gets a fresh row with a new UUID as its id. Any
 * failure prints the record's error on standard error and yields nothing.
 */
#include "bench/RecordCost.h"

#include <QUuid>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/Median.h"
#include "record/Boards.h"

namespace qvr::bench {

namespace {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

}  // namespace

// Every benchmark board draws its number from this one series, whose range starts at 1.
const record::Series BenchSeries{.programSha256 = "bench", .first = 1, .largest = 0xFFFFFFFF};

record::BoardRow BenchRow() {
  return {.id = QUuid::createUuid().toString(QUuid::WithoutBraces),
          .serialPlace = "7FF0,le32",
          .station = "bench",
          .port = "/dev/ttyUSB0",
          .programFile = "demo-program.a20",
          .programSha256 = BenchSeries.programSha256,
          .kernelSha256 = "kernel",
          .startedAt = QDateTime::currentDateTimeUtc(),
          .result = "started",
          .toolVersion = "bench"};
}

// The caller's row is updated in place: the start fills it in, and its finish time, result and
// exit status are set before the receipt.
std::optional<RecordTimes> RecordBoard(record::Connection& connection, record::BoardRow& row) {
  QString error;
  QSqlDatabase database = connection.Database();
  const auto begin = Clock::now();
  if (record::StartNumberedBoard(database, BenchSeries, row, error) != record::Start::Started) {
    std::fprintf(stderr, "record: %s\n", qPrintable(error));
    return std::nullopt;
  }
  // started splits the two steps: start runs from begin to started, and finish runs from started
  // until the receipt returns.
  const auto started = Clock::now();
  row.finishedAt = QDateTime::currentDateTimeUtc();
  row.result = "ok";
  row.exitStatus = 0;
  if (!record::FinishBoard(database, row, error)) {
    std::fprintf(stderr, "record: %s\n", qPrintable(error));
    return std::nullopt;
  }
  return RecordTimes{Seconds(started - begin).count(), Seconds(Clock::now() - started).count()};
}

std::optional<RecordTimes> RecordCostMs(const record::Target& target, int boards) {
  record::Connection connection(target);
  QString error;
  if (!connection.Open(error)) {
    std::fprintf(stderr, "record: %s\n", qPrintable(error));
    return std::nullopt;
  }
  std::vector<double> starts, finishes;
  for (int board = 0; board < boards; ++board) {
    record::BoardRow row = BenchRow();
    const auto times = RecordBoard(connection, row);
    // One failed board drops all figures, so a median never mixes complete and failed boards.
    if (!times) return std::nullopt;
    starts.push_back(times->start * 1000);
    finishes.push_back(times->finish * 1000);
  }
  // Seconds become milliseconds before the medians are taken.
  return RecordTimes{Median(starts), Median(finishes)};
}

}  // namespace qvr::bench
