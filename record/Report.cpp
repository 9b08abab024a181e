#include "record/Report.h"

#include <QSqlError>

#include "record/Connection.h"
#include "record/LocalTime.h"
#include "record/ReportRows.h"
#include "record/Transaction.h"

namespace qvr::record {

namespace {

constexpr int QuarterSeconds = 15 * 60;

// The quarter hour of UTC a board started in, counted from the epoch. Every
// time zone's offset is a whole number of quarter hours, so each quarter
// falls into one hour of the local time, which the report asks this process
// for: the record's server knows nothing of the station's zone.
QString QuarterOf(const QSqlDatabase& database) {
  return IsPostgreSQL(database) ? "CAST(floor(extract(epoch FROM started_at) / 900) AS BIGINT)"
                                : "CAST(strftime('%s', started_at) AS INTEGER) / 900";
}

void AddQuarter(std::vector<HourCount>& hours, qint64 quarter, const Count& count) {
  const QDateTime start = LocalHourStart(QDateTime::fromSecsSinceEpoch(quarter * QuarterSeconds, Qt::UTC));
  if (hours.empty() || hours.back().start != start) hours.push_back({start, {}});
  Count& hour = hours.back().count;
  hour.boards += count.boards;
  hour.ok += count.ok;
  hour.interrupted += count.interrupted;
}

// A board is known by its board ID, else by its number in its program's
// series; a board with neither is known only by its row.
constexpr char BoardIdentity[] =
    "CASE WHEN board_id <> '' THEN 'board ' || board_id"
    " WHEN serial IS NOT NULL THEN 'serial ' || program_sha256 || ' ' || CAST(serial AS TEXT)"
    " ELSE 'row ' || id END";

// Each board's first try that it passed or failed: an interrupted try is neither.
QString FirstTries() {
  return QString(
             "SELECT count(*), sum(CASE WHEN result = 'ok' THEN 1 ELSE 0 END), 0 FROM"
             " (SELECT result, ROW_NUMBER() OVER (PARTITION BY ") +
         BoardIdentity +
         " ORDER BY started_at, id) AS attempt"
         " FROM boards WHERE started_at >= ? AND result NOT IN ('started', 'unused', 'interrupted'))"
         " AS tries WHERE attempt = 1";
}

// Failures by phase and place, the place a slot where there is one, else the port.
constexpr char FailurePlaces[] =
    "SELECT COALESCE(phase, ''), station, COALESCE(slot, ''),"
    " CASE WHEN COALESCE(slot, '') = '' THEN port ELSE '' END, count(*)"
    " FROM boards WHERE started_at >= ? AND result NOT IN ('ok', 'interrupted', 'started', 'unused')"
    " GROUP BY 1, 2, 3, 4 ORDER BY 5 DESC, 1, 2, 3, 4";

bool ReadTotals(QSqlDatabase& database, const QDateTime& from, Report& report, QString& error) {
  return Rows(
             database, QString("SELECT ") + Counted + Ended, from,
             [&](const QSqlQuery& q) { report.total = CountAt(q, 0); }, error) &&
         Rows(
             database, FirstTries(), from, [&](const QSqlQuery& q) { report.firstPass = CountAt(q, 0); },
             error) &&
         Rows(
             database, "SELECT count(*) FROM boards WHERE started_at >= ? AND result = 'started'", from,
             [&](const QSqlQuery& q) { report.unfinished = q.value(0).toInt(); }, error) &&
         Rows(
             database, "SELECT " + QuarterOf(database) + ", " + Counted + Ended + " GROUP BY 1 ORDER BY 1",
             from,
             [&](const QSqlQuery& q) { AddQuarter(report.hours, q.value(0).toLongLong(), CountAt(q, 1)); },
             error);
}

bool ReadFailures(QSqlDatabase& database, const QDateTime& from, Report& report, QString& error) {
  return Rows(
             database,
             QString("SELECT phase, count(*)") + Ended +
                 " AND result NOT IN ('ok', 'interrupted') GROUP BY phase ORDER BY 2 DESC, 1",
             from,
             [&](const QSqlQuery& q) {
               report.phases.push_back({q.value(0).toString(), q.value(1).toInt()});
             },
             error) &&
         Rows(
             database, FailurePlaces, from,
             [&](const QSqlQuery& q) {
               report.failures.push_back({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                          q.value(3).toString(), q.value(4).toInt()});
             },
             error) &&
         Rows(
             database,
             QString("SELECT station, port, ") + Counted + Ended + " GROUP BY station, port ORDER BY 1, 2",
             from,
             [&](const QSqlQuery& q) {
               report.ports.push_back({q.value(0).toString(), q.value(1).toString(), CountAt(q, 2)});
             },
             error);
}

// Without a time, every board since the start.
QDateTime From(const QDateTime& since) {
  return since.isValid() ? since : QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
}

}  // namespace

bool Rows(QSqlDatabase& database, const QString& statement, const QDateTime& since,
          const std::function<void(const QSqlQuery&)>& take, QString& error) {
  QSqlQuery query(database);
  query.setForwardOnly(true);
  if (query.prepare(statement)) {
    for (int mark = static_cast<int>(statement.count('?')); mark > 0; --mark) query.addBindValue(since);
    if (query.exec()) {
      while (query.next()) take(query);
      return true;
    }
  }
  error = ErrorText(query.lastError());
  return false;
}

Count CountAt(const QSqlQuery& query, int column) {
  return {query.value(column).toInt(), query.value(column + 1).toInt(), query.value(column + 2).toInt()};
}

std::optional<Report> ReadReport(QSqlDatabase& database, const QDateTime& since, QString& error) {
  Report report{.since = since};
  const QDateTime from = From(since);
  if (!ReadTotals(database, from, report, error) || !ReadFailures(database, from, report, error) ||
      !ReadSeries(database, from, report, error))
    return std::nullopt;
  return report;
}

}  // namespace qvr::record
