#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <optional>
#include <vector>

namespace qvr::record {

// How the boards that ended came out. An interrupted board was stopped by
// the station, not failed by the board: it is neither a pass nor a failure,
// so it is counted apart and left out of the yield.
struct Count {
  int boards = 0;  // every board that ended
  int ok = 0;      // programmed
  int interrupted = 0;

  int Failed() const { return boards - ok - interrupted; }
  // Programmed boards as a share of those programmed or failed, in percent; 0 without any.
  double Yield() const {
    const int tried = ok + Failed();
    return tried == 0 ? 0 : 100.0 * ok / tried;
  }
};

struct HourCount {
  QDateTime start;  // when the hour of the local time began
  Count count;
};

struct PhaseFailures {
  QString phase;
  int failed = 0;
};

// The boards that failed in one phase at one place: a station's slot, or its
// port where the board had no slot.
struct FailurePlace {
  QString phase;
  QString station;
  QString slot;
  QString port;  // empty when there is a slot
  int failed = 0;
};

struct PortCount {
  QString station;
  QString port;
  Count count;
};

struct SerialRange {
  qint64 first = 0;
  qint64 last = 0;
};

// A number whose board was not programmed.
struct SerialGap {
  qint64 serial = 0;
  QString result;
  QString station;
  QString port;
};

// How a numbered board came out, for the summary of its series.
enum class Ending { Programmed, Failed, Interrupted, Unfinished, Unused };
Ending EndingOf(const QString& result);

// A run of consecutive numbers given, and how their boards came out.
struct SerialBlock {
  SerialRange range;
  int programmed = 0;
  int failed = 0;
  int interrupted = 0;
  int unfinished = 0;
  int unused = 0;
};

// One program's serial numbers.
struct SeriesReport {
  QString programSha256;
  QString programFile;
  SerialRange used;                     // the lowest and highest number given
  std::vector<SerialRange> programmed;  // runs of numbers whose boards were programmed
  std::vector<SerialBlock> blocks;      // runs of numbers given, in order
  std::vector<SerialGap> gaps;          // in the order of their numbers
};

// What --report tells about the boards that started since a time. A board
// counts once it has ended; "unfinished" boards are still running, or their
// station stopped before their receipt.
struct Report {
  QString target;
  QDateTime since;  // invalid: every board
  Count total;
  // Boards tried (programmed or failed), and those programmed on their first
  // try. A board is known by its board ID, else by its serial number in its
  // program's series; a board with neither is its own board on every try.
  Count firstPass;
  int unfinished = 0;
  std::vector<HourCount> hours;        // the hours with boards, in order
  std::vector<PhaseFailures> phases;   // most failures first
  std::vector<FailurePlace> failures;  // most failures first
  std::vector<PortCount> ports;
  std::vector<SeriesReport> series;
};

// Reads the report from the record; nothing, with `error`, when a query fails.
// The hours are the local time's, as this process's time zone has it.
std::optional<Report> ReadReport(QSqlDatabase& database, const QDateTime& since, QString& error);

}  // namespace qvr::record
