/*
 * Measures the record's cost per board on SQLite and, when a local server can be run, on
 * PostgreSQL. For each target, ReportAlone takes medians over 200 boards recorded one after
 * another. ReportPorts then runs 16 threads, each with its own connection. Each thread numbers
 * three boards, programs each into a fresh paced simulated device and writes its receipt. Times
 * are summed over all ports, so the record's share includes the waits for other ports' commits.
 */
#include "bench/RecordBench.h"

#include <QThread>
#include <QUuid>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "bench/BenchImages.h"
#include "bench/Median.h"
#include "bench/RecordCost.h"
#include "bench/SilentFeedback.h"
#include "download/Downloader.h"
#include "download/Wire.h"
#include "download/WireTotals.h"
#include "images/BoardImages.h"
#include "record/Boards.h"
#include "record/Connection.h"
#include "tests/support/PostgresServer.h"
#include "tests/support/SimulatedDevice.h"
#include "tests/support/TempDir.h"

namespace qvr::bench {

namespace {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

constexpr int BoardsAlone = 200;
constexpr int Ports = 16;
constexpr int BoardsPerPort = 3;
// A board of the demo program: six records, 2.8 s on the line.
constexpr std::size_t BoardRecords = 6;

// Computed from the wire totals of six records at WireLine's rate, not measured.
double LineSecondsOfBoard() { return LineTime(WireLine, WireTotalsFor(BoardRecords).lineBytes).count(); }

void ReportAlone(const char* name, const record::Target& target) {
  const auto cost = RecordCostMs(target, BoardsAlone);
  if (!cost) return;
  // Milliseconds over seconds: (start + finish) / 10 / seconds equals 100 × (ms / 1000) / seconds,
  // a percentage. For example, 3 ms on a 2.8 s board gives 0.107 %.
  std::printf(
      "  %-11s one board at a time: number and row %.2f ms, receipt %.2f ms (medians of %d);\n"
      "              %.3f %% of a board's %.1f s on the line (target < 1 %%)\n",
      name, cost->start, cost->finish, BoardsAlone, (cost->start + cost->finish) / 10 / LineSecondsOfBoard(),
      LineSecondsOfBoard());
}

// Sums for one port's boards, in seconds. boards counts only boards whose receipt was written, and
// programmed counts those that also passed the download.
struct PortTimes {
  double record = 0;    // all its boards' record time
  double download = 0;  // all its boards' download time
  int boards = 0;       // recorded
  int programmed = 0;
};

// One port's boards, each on a fresh simulated device whose line runs at the
// download's own rate, as a bench's does.
PortTimes ServePort(const Images& line, const record::Target& target, int port) {
  PortTimes times;
  record::Connection connection(target);
  QString error;
  // A port that cannot open its connection returns empty times. The board total then falls short
  // and ReportPorts refuses to print figures.
  if (!connection.Open(error)) return times;
  BoardImages board(line, {.address = 0x7FF0, .format = SerialFormat::Le32});
  for (int i = 0; i < BoardsPerPort; ++i) {
    record::BoardRow row = BenchRow();
    row.port = "port " + QString::number(port);
    QSqlDatabase database = connection.Database();
    auto begin = Clock::now();
    if (record::StartNumberedBoard(database, BenchSeries, row, error) != record::Start::Started) return times;
    times.record += Seconds(Clock::now() - begin).count();
    // The serial that the start stored in the row is written into this board's image before the
    // download.
    board.Number(*row.serial);
    test::SimulatedDevice device(sim::SimOptions{.baud = WireLine.baud});
    SilentFeedback feedback;
    ComPort comPort{WireLine};
    Downloader downloader(comPort, board.Get(), feedback);
    downloader.ComPort1.SetPort(device.Path());
    begin = Clock::now();
    // A board counts as programmed only when the download reports Programmed and the device's
    // check passes. Otherwise its receipt is still written, with result "failed".
    const bool programmed = downloader.ProgramDevice() == ProgramResult::Programmed && device.Finish().Ok();
    times.download += Seconds(Clock::now() - begin).count();
    row.finishedAt = QDateTime::currentDateTimeUtc();
    row.result = programmed ? "ok" : "failed";
    begin = Clock::now();
    if (!record::FinishBoard(database, row, error)) return times;
    times.record += Seconds(Clock::now() - begin).count();
    times.programmed += programmed;
    ++times.boards;
  }
  return times;
}

void ReportPorts(const char* name, const record::Target& target) {
  const Images line = RandomImages(BoardRecords);
  std::vector<PortTimes> ports(Ports);
  std::vector<std::unique_ptr<QThread>> threads;
  for (int i = 0; i < Ports; ++i) {
    // Each thread captures line and target by reference and writes only its own slot of ports. All
    // threads are joined before ports is read.
    threads.emplace_back(
        QThread::create([&, i] { ports[static_cast<std::size_t>(i)] = ServePort(line, target, i); }));
  }
  const auto begin = Clock::now();
  for (const auto& thread : threads) thread->start();
  for (const auto& thread : threads) thread->wait();
  const double wall = Seconds(Clock::now() - begin).count();
  PortTimes all;
  for (const PortTimes& port : ports) {
    all.record += port.record;
    all.download += port.download;
    all.programmed += port.programmed;
    all.boards += port.boards;
  }
  // 16 ports × 3 boards = 48 receipts. Any fewer means a connection, a start or a receipt failed
  // on some port.
  if (all.boards != Ports * BoardsPerPort) {
    std::fprintf(stderr, "qvr-bench: the record failed after %d boards\n", all.boards);
    return;
  }
  if (all.programmed != all.boards)
    std::printf("  %-11s %d of %d boards programmed\n", name, all.programmed, all.boards);
  const double recordPerBoard = all.record / all.boards;
  std::printf(
      "  %-11s %d paced ports at once, %d boards each: %.1f boards/s; record %.1f ms a board (with the\n"
      "              waits for the other ports), %.2f %% of a board's %.2f s (target < 1 %%)\n",
      name, Ports, BoardsPerPort, all.boards / wall, recordPerBoard * 1000, 100 * all.record / all.download,
      all.download / all.boards);
}

void Report(const char* name, const record::Target& target) {
  ReportAlone(name, target);
  ReportPorts(name, target);
}

}  // namespace

void ReportRecord() {
  std::printf("the record (--record), a board of %zu records, %.1f s on the line both ways:\n", BoardRecords,
              LineSecondsOfBoard());
  const test::TempDir folder;
  Report("SQLite", {.kind = record::Target::Kind::SQLite,
                    .file = QString::fromStdString((folder.Path() / "line.sqlite").string())});
  // When no server can be run, the reason is printed and only SQLite's figures appear.
  if (const std::string missing = test::PostgresServer::Missing(); !missing.empty()) {
    std::printf("  PostgreSQL  skipped: %s\n", missing.c_str());
    return;
  }
  // A server as a line runs it: every commit waits for the disk.
  const test::PostgresServer server(true);
  ::setenv("PGPASSWORD", test::PostgresServer::Password, 1);
  QString error;
  Report("PostgreSQL", *record::ParseTarget(QString::fromStdString(server.Url()), error));
}

}  // namespace qvr::bench
