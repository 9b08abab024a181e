#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <optional>
#include <vector>

namespace qvr::record {

// How many boards, and how many of them programmed ("ok").
struct Count {
  int boards = 0;
  int ok = 0;

  int Failed() const { return boards - ok; }
  // Programmed boards as a share of all, in percent; 0 without boards.
  double Yield() const { return boards == 0 ? 0 : 100.0 * ok / boards; }
};

struct HourCount {
  QString hour;  // "2024-05-01 08:00", UTC
  Count count;
};

struct PhaseFailures {
  QString phase;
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

// One program's serial numbers.
struct SeriesReport {
  QString programSha256;
  QString programFile;
  SerialRange used;                     // the lowest and highest number given
  std::vector<SerialRange> programmed;  // runs of numbers whose boards were programmed
  std::vector<SerialGap> gaps;
};

// What --report tells about the boards that started since a time. A board
// counts once it has ended; "unfinished" boards are still running, or their
// station stopped before their receipt.
struct Report {
  QString target;
  QDateTime since;  // invalid: every board
  Count total;
  int unfinished = 0;
  std::vector<HourCount> hours;
  std::vector<PhaseFailures> phases;
  std::vector<PortCount> ports;
  std::vector<SeriesReport> series;
};

// Reads the report from the record; nothing, with `error`, when a query fails.
std::optional<Report> ReadReport(QSqlDatabase& database, const QDateTime& since, QString& error);

}  // namespace qvr::record
