/*
 * Reads each program's serial numbers for the report in three steps. ReadSeries first adds one
 * SeriesReport per program_sha256, with the lowest and highest number over every try and a program
 * file name. ReadRuns then adds the runs of programmed numbers and the blocks of consecutive
 * numbers with their endings. The numbers not programmed then become gaps. Apart from the first
 * step, every query works on each number's latest try since the bound time, through Numbers.
 * SeriesOf finds a series by its hash and adds one when a later query names a hash the first did
 * not.
 */
#include "record/ReportRows.h"

namespace qvr::record {

namespace {

// The reference points into report.series, which emplace_back may reallocate. Each callback
// therefore uses it only within the handling of one row.
SeriesReport& SeriesOf(Report& report, const QString& sha256) {
  for (SeriesReport& series : report.series) {
    if (series.programSha256 == sha256) return series;
  }
  return report.series.emplace_back(SeriesReport{.programSha256 = sha256});
}

// Each number's last try: a board tried again in its fixture keeps its
// number, and how it ended is how its last try ended.
constexpr char Numbers[] =
    "(SELECT program_sha256, serial, result, station, port FROM"
    " (SELECT program_sha256, serial, result, station, port,"
    " ROW_NUMBER() OVER (PARTITION BY program_sha256, serial ORDER BY started_at DESC, id DESC) AS latest"
    " FROM boards WHERE serial IS NOT NULL AND started_at >= ?) AS tries WHERE latest = 1) AS numbers";

// Runs of consecutive numbers: within a run, a number less its rank is the
// same. `which` picks the numbers.
QString Runs(const char* columns, const char* which) {
  // Runs are found by subtracting each number's rank. For example, numbers 1, 2, 3, 7, 8 ranked 1
  // to 5 give 0, 0, 0, 3, 3, which makes the two runs 1-3 and 7-8. With `which` set to result =
  // 'ok', only programmed numbers are ranked, so a number not programmed splits a run.
  return QString("SELECT program_sha256, min(serial), max(serial)") + columns +
         " FROM (SELECT program_sha256, serial, result,"
         " serial - ROW_NUMBER() OVER (PARTITION BY program_sha256 ORDER BY serial) AS run"
         " FROM " +
         Numbers + which + ") AS numbered GROUP BY program_sha256, run ORDER BY 1, 2";
}

// How the boards of a run of numbers came out: programmed, interrupted,
// unfinished, unused, and all of them.
constexpr char Endings[] =
    ", sum(CASE WHEN result = 'ok' THEN 1 ELSE 0 END),"
    " sum(CASE WHEN result = 'interrupted' THEN 1 ELSE 0 END),"
    " sum(CASE WHEN result = 'started' THEN 1 ELSE 0 END),"
    " sum(CASE WHEN result = 'unused' THEN 1 ELSE 0 END), count(*)";

SerialBlock BlockAt(const QSqlQuery& q) {
  // Columns 3 to 7 are those of Endings, in its order: programmed, interrupted, unfinished,
  // unused, then count(*).
  SerialBlock block{.range = {q.value(1).toLongLong(), q.value(2).toLongLong()},
                    .programmed = q.value(3).toInt(),
                    .interrupted = q.value(4).toInt(),
                    .unfinished = q.value(5).toInt(),
                    .unused = q.value(6).toInt()};
  // Any ending other than the four named ones counts as failed, matching EndingOf. For example, 10
  // numbers with 6 ok, 1 interrupted, 1 started and 0 unused give 2 failed.
  block.failed = q.value(7).toInt() - block.programmed - block.interrupted - block.unfinished - block.unused;
  return block;
}

bool ReadRuns(QSqlDatabase& database, const QDateTime& from, Report& report, QString& error) {
  // The programmed runs come first, then every number's block. Both are ordered by hash and lowest
  // number, so each series' lists come out in number order.
  return Rows(
             database, Runs("", " WHERE result = 'ok'"), from,
             [&](const QSqlQuery& q) {
               SeriesOf(report, q.value(0).toString())
                   .programmed.push_back({q.value(1).toLongLong(), q.value(2).toLongLong()});
             },
             error) &&
         Rows(
             database, Runs(Endings, ""), from,
             [&](const QSqlQuery& q) {
               SeriesOf(report, q.value(0).toString()).blocks.push_back(BlockAt(q));
             },
             error);
}

}  // namespace

// Every result other than these four, including an empty one, counts as a failure.
Ending EndingOf(const QString& result) {
  if (result == "ok") return Ending::Programmed;
  if (result == "interrupted") return Ending::Interrupted;
  if (result == "started") return Ending::Unfinished;
  if (result == "unused") return Ending::Unused;
  return Ending::Failed;
}

bool ReadSeries(QSqlDatabase& database, const QDateTime& from, Report& report, QString& error) {
  return Rows(
             database,
             "SELECT program_sha256, min(serial), max(serial), max(program_file) FROM boards"
             " WHERE serial IS NOT NULL AND started_at >= ? GROUP BY program_sha256 ORDER BY 1",
             from,
             [&](const QSqlQuery& q) {
               // The series are added in hash order. The later queries find them through SeriesOf
               // rather than by position.
               report.series.push_back({.programSha256 = q.value(0).toString(),
                                        .programFile = q.value(3).toString(),
                                        .used = {q.value(1).toLongLong(), q.value(2).toLongLong()}});
             },
             error) &&
         ReadRuns(database, from, report, error) &&
         Rows(
             database,
             QString("SELECT program_sha256, serial, result, station, port FROM ") + Numbers +
                 " WHERE result <> 'ok' ORDER BY 1, 2",
             from,
             [&](const QSqlQuery& q) {
               SeriesOf(report, q.value(0).toString())
                   .gaps.push_back({q.value(1).toLongLong(), q.value(2).toString(), q.value(3).toString(),
                                    q.value(4).toString()});
             },
             error);
}

}  // namespace qvr::record
