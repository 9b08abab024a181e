#include "record/Report.h"

#include <QSqlError>
#include <QSqlQuery>
#include <functional>

#include "record/Connection.h"
#include "record/Transaction.h"

namespace qvr::record {

namespace {

// Boards that have ended, and their programmed ones, since the bound time.
constexpr char Ended[] = " FROM boards WHERE started_at >= ? AND result NOT IN ('started', 'unused')";
constexpr char Counted[] = "count(*), sum(CASE WHEN result = 'ok' THEN 1 ELSE 0 END)";

QString HourOf(const QSqlDatabase& database) {
  return IsPostgreSQL(database) ? "to_char(started_at AT TIME ZONE 'UTC', 'YYYY-MM-DD HH24:00')"
                                : "strftime('%Y-%m-%d %H:00', started_at)";
}

// Runs `statement` with the time bound to each of its marks and hands each row to `take`.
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
  return {query.value(column).toInt(), query.value(column + 1).toInt()};
}

SeriesReport& SeriesOf(Report& report, const QString& sha256) {
  for (SeriesReport& series : report.series) {
    if (series.programSha256 == sha256) return series;
  }
  return report.series.emplace_back(SeriesReport{.programSha256 = sha256});
}

bool ReadCounts(QSqlDatabase& database, const QDateTime& from, Report& report, QString& error) {
  const QString hour = HourOf(database);
  return Rows(
             database, QString("SELECT ") + Counted + Ended, from,
             [&](const QSqlQuery& q) { report.total = CountAt(q, 0); }, error) &&
         Rows(
             database, "SELECT count(*) FROM boards WHERE started_at >= ? AND result = 'started'", from,
             [&](const QSqlQuery& q) { report.unfinished = q.value(0).toInt(); }, error) &&
         Rows(
             database, "SELECT " + hour + ", " + Counted + Ended + " GROUP BY 1 ORDER BY 1", from,
             [&](const QSqlQuery& q) {
               report.hours.push_back({q.value(0).toString(), CountAt(q, 1)});
             },
             error) &&
         Rows(
             database,
             QString("SELECT phase, count(*)") + Ended +
                 " AND result <> 'ok' GROUP BY phase ORDER BY 2 DESC, 1",
             from,
             [&](const QSqlQuery& q) {
               report.phases.push_back({q.value(0).toString(), q.value(1).toInt()});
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

// Runs of consecutive programmed numbers: within a run, a number less its
// rank is the same.
constexpr char ProgrammedRuns[] =
    "SELECT program_sha256, min(serial), max(serial) FROM"
    " (SELECT program_sha256, serial,"
    " serial - ROW_NUMBER() OVER (PARTITION BY program_sha256 ORDER BY serial) AS run"
    " FROM boards WHERE serial IS NOT NULL AND result = 'ok' AND started_at >= ?) AS numbered"
    " GROUP BY program_sha256, run ORDER BY 1, 2";

bool ReadSeries(QSqlDatabase& database, const QDateTime& from, Report& report, QString& error) {
  return Rows(
             database,
             "SELECT program_sha256, min(serial), max(serial), max(program_file) FROM boards"
             " WHERE serial IS NOT NULL AND started_at >= ? GROUP BY program_sha256 ORDER BY 1",
             from,
             [&](const QSqlQuery& q) {
               report.series.push_back({.programSha256 = q.value(0).toString(),
                                        .programFile = q.value(3).toString(),
                                        .used = {q.value(1).toLongLong(), q.value(2).toLongLong()}});
             },
             error) &&
         Rows(
             database, ProgrammedRuns, from,
             [&](const QSqlQuery& q) {
               SeriesOf(report, q.value(0).toString())
                   .programmed.push_back({q.value(1).toLongLong(), q.value(2).toLongLong()});
             },
             error) &&
         Rows(
             database,
             "SELECT program_sha256, serial, result, station, port FROM boards"
             " WHERE serial IS NOT NULL AND result <> 'ok' AND started_at >= ? ORDER BY 1, 2",
             from,
             [&](const QSqlQuery& q) {
               SeriesOf(report, q.value(0).toString())
                   .gaps.push_back({q.value(1).toLongLong(), q.value(2).toString(), q.value(3).toString(),
                                    q.value(4).toString()});
             },
             error);
}

}  // namespace

std::optional<Report> ReadReport(QSqlDatabase& database, const QDateTime& since, QString& error) {
  Report report{.since = since};
  // Without a time, every board since the start.
  const QDateTime from = since.isValid() ? since : QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
  if (!ReadCounts(database, from, report, error) || !ReadSeries(database, from, report, error))
    return std::nullopt;
  return report;
}

}  // namespace qvr::record
