// The record against real databases: an SQLite file and a throwaway
// PostgreSQL cluster of Debian's server, each test on both. Numbers taken by
// many connections at once, a series that starts and runs out, receipts
// written twice and replayed from the spool (also ones kept before the
// columns of a line), hostile values, the report's counts, a record of the
// first version brought up to date, and a schema newer than the program.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <algorithm>
#include <set>
#include <thread>

#include "record/Boards.h"
#include "record/Connection.h"
#include "record/Report.h"
#include "record/Schema.h"
#include "record/Spool.h"
#include "tests/support/LocalZone.h"
#include "tests/support/OpenRecord.h"

namespace qvr::record {
namespace {

using test::RecordKind;

// Gives each call a fresh random id, so rows written in one test never clash on the id key, while
// every other field is fixed; callers override only what a case needs, and the result defaults to
// "started".
BoardRow Row(const QString& result = "started") {
  return {.id = QUuid::createUuid().toString(QUuid::WithoutBraces),
          .station = "bench-1",
          .port = "/dev/ttyUSB0",
          .programFile = "demo-program.a20",
          .programSha256 = "592fb28a",
          .kernelSha256 = "9a1c",
          .startedAt = QDateTime::currentDateTimeUtc(),
          .result = result,
          .toolVersion = "2.00"};
}

// Each TEST_P of this fixture runs once per RecordKind given at the INSTANTIATE below, so the same
// checks hold for the SQLite file and the PostgreSQL cluster alike; Database() and target_ come
// from OpenRecord.
class Record : public test::OpenRecord {
 protected:
  // Every value of one column of `boards`, ordered by it.
  std::vector<QVariant> Column(const QString& column) const {
    // The column name is spliced into the SQL text, so only literal names from this file are
    // passed; EXPECT is used instead of ASSERT because gtest's ASSERT macros can only return from
    // void functions, and on failure the result is an empty vector.
    QSqlQuery query(Database());
    EXPECT_TRUE(query.exec("SELECT " + column + " FROM boards ORDER BY " + column));
    std::vector<QVariant> values;
    while (query.next()) values.push_back(query.value(0));
    return values;
  }

  // Starts one numbered board on the fixture's connection and returns the number it was given, or
  // -1 when the row has none, so a failed start shows up as a wrong number in the caller's check.
  qint64 Take(const Series& series) {
    BoardRow row = Row();
    QString error;
    QSqlDatabase database = Database();
    EXPECT_EQ(StartNumberedBoard(database, series, row, error), Start::Started) << error.toStdString();
    return row.serial.value_or(-1);
  }
};

// Eight threads each take 20 numbers through their own connection at the same time; the 160
// numbers gathered must all differ and run from 1 to 160, so none was handed out twice or skipped.
TEST_P(Record, ManyConnectionsAtOnceNeverGetTheSameNumber) {
  constexpr int Threads = 8;
  constexpr int Boards = 20;
  // The largest number is far above the 160 taken, so the series cannot run out during the test.
  const Series series{.programSha256 = "592fb28a", .first = 1, .largest = 0xFFFFFFFF};
  // Sized before any thread starts, so the vectors never move while threads push into them; each
  // thread writes only its own vector, so no lock is needed.
  std::vector<std::vector<qint64>> taken(Threads);
  std::vector<std::thread> threads;
  for (auto& numbers : taken) {
    threads.emplace_back([&] {
      Connection own(target_);
      QString error;
      // A failed ASSERT here returns from the lambda only, ending that thread's loop early; the
      // shortfall then fails the count check after the join.
      ASSERT_TRUE(own.Open(error)) << error.toStdString();
      QSqlDatabase database = own.Database();
      for (int i = 0; i < Boards; ++i) {
        BoardRow row = Row();
        // Qt connections may only be used in the thread that made them, hence one Connection per
        // thread rather than the fixture's.
        ASSERT_EQ(StartNumberedBoard(database, series, row, error), Start::Started) << error.toStdString();
        numbers.push_back(*row.serial);
      }
    });
  }
  for (auto& thread : threads) thread.join();

  std::set<qint64> all;
  for (const auto& numbers : taken) all.insert(numbers.begin(), numbers.end());
  // With no duplicate and no loss the set holds Threads * Boards = 8 * 20 = 160 values.
  ASSERT_EQ(all.size(), std::size_t{Threads * Boards}) << "a number was given twice";
  // Smallest 1 and largest 160 with 160 distinct values means the numbers are exactly 1..160 with
  // no hole.
  EXPECT_EQ(*all.begin(), 1);
  EXPECT_EQ(*all.rbegin(), Threads * Boards);
  const std::vector<QVariant> serials = Column("serial");
  // One row per number: the boards table holds as many serials as numbers were handed out.
  EXPECT_EQ(serials.size(), all.size()) << "each number has its board's row";
}

// Traced: first=5 gives 5 then 6; lowering first to 3 still gives 7, since the series never goes
// back; raising first to 100 jumps to 100, then 101; with largest 101 the next start runs out.
TEST_P(Record, ASeriesStartsWhereAskedNeverGoesBackAndRunsOutWithoutTakingANumber) {
  Series series{.programSha256 = "592fb28a", .first = 5, .largest = 101};
  EXPECT_EQ(Take(series), 5);
  EXPECT_EQ(Take(series), 6);
  series.first = 3;
  EXPECT_EQ(Take(series), 7);
  series.first = 100;
  EXPECT_EQ(Take(series), 100);
  EXPECT_EQ(Take(series), 101);

  BoardRow row = Row();
  QString error;
  QSqlDatabase database = Database();
  // Running out is a distinct outcome, not an error from the database, and the message names the
  // number that would have come next.
  EXPECT_EQ(StartNumberedBoard(database, series, row, error), Start::RanOut);
  EXPECT_NE(error.indexOf("102"), -1) << error.toStdString();
  // The refused start did not use up 102: the next number is still 102, and no row was written for
  // it.
  EXPECT_EQ(NextSerial(database, series, error), 102);
  EXPECT_EQ(Column("serial").size(), 5u) << "running out leaves no row";
  // Another program has a series of its own.
  EXPECT_EQ(Take({.programSha256 = "other", .first = 1, .largest = 10}), 1);
}

// Values with quotes, a newline, a backslash and SQL text must come back byte for byte, and
// finishing the same receipt twice (same id) must succeed both times yet leave a single row.
TEST_P(Record, AReceiptWrittenTwiceIsOneRowAndHostileValuesAreKeptAsData) {
  BoardRow row = Row("programming-error");
  row.station = "x'); DROP TABLE boards; --";
  row.programFile = "it's \"odd\"\nname.a20";
  row.detail = "Record 3 (0100-017F) was refused with 15; \\ and ' too";
  row.finishedAt = row.startedAt.addSecs(7);
  row.exitStatus = 10;
  row.recordsSent = 3;
  row.recordsAcknowledged = 2;
  QString error;
  QSqlDatabase database = Database();
  ASSERT_TRUE(FinishBoard(database, row, error)) << error.toStdString();
  // The second write of the same id must neither fail nor add a row, which is what lets a receipt
  // be sent again after an unclear outcome.
  ASSERT_TRUE(FinishBoard(database, row, error)) << error.toStdString();

  QSqlQuery query(database);
  ASSERT_TRUE(
      query.exec("SELECT station, program_file, detail, exit_status, records_sent, finished_at FROM boards"));
  ASSERT_TRUE(query.next());
  EXPECT_EQ(query.value(0).toString(), row.station);
  EXPECT_EQ(query.value(1).toString(), row.programFile);
  EXPECT_EQ(query.value(2).toString(), row.detail);
  EXPECT_EQ(query.value(3).toInt(), 10);
  EXPECT_EQ(query.value(4).toInt(), 3);
  EXPECT_FALSE(query.next()) << "one row";
}

// Three receipts go into the spool next to a torn file; one replay writes the three, reports the
// torn file as unreadable, and a second replay finds nothing left to write.
TEST_P(Record, TheSpoolIsWrittenIntoTheRecordOnce) {
  test::TempDir folder;
  const Spool spool(QString::fromStdString(folder.Path().string()), target_);
  EXPECT_TRUE(spool.Empty());
  std::vector<BoardRow> rows{Row("ok"), Row("no-response"), Row("ok")};
  QString error;
  for (BoardRow& row : rows) {
    row.finishedAt = row.startedAt.addSecs(3);
    ASSERT_TRUE(spool.Put(row, error)) << error.toStdString();
  }
  // Written by hand to look like a receipt cut off mid-write, so it cannot be parsed as JSON.
  QFile junk(QDir(spool.Folder()).filePath("torn.json"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("{\"id\": ");
  junk.close();

  QSqlDatabase database = Database();
  QStringList unreadable;
  EXPECT_EQ(spool.Replay(database, error, unreadable), 3) << error.toStdString();
  // The unreadable file is reported by its full path, the same path QFile was given.
  EXPECT_EQ(unreadable, QStringList{junk.fileName()});
  // Receipts already written are gone from the spool, so nothing is written twice.
  EXPECT_EQ(spool.Replay(database, error, unreadable), 0);
  EXPECT_EQ(Column("id").size(), 3u);
  // Ordered by the result text, hence "no-response" before the two "ok" rows.
  EXPECT_EQ(Column("result"), (std::vector<QVariant>{"no-response", "ok", "ok"}));
}

// One receipt the record refuses (its number is another programmed board's)
// does not keep the others out: it moves aside, into rejected/, named with
// the record's reason.
TEST_P(Record, ASpooledReceiptTheRecordRefusesMovesAsideAndTheOthersGoIn) {
  // Number 1 is first recorded as a programmed board, so the spooled receipt that reuses it must
  // be refused.
  QString error;
  QSqlDatabase database = Database();
  BoardRow programmed = Row("ok");
  programmed.serial = 1;
  ASSERT_TRUE(FinishBoard(database, programmed, error)) << error.toStdString();
  test::TempDir folder;
  const Spool spool(QString::fromStdString(folder.Path().string()), target_);
  std::vector<BoardRow> rows{Row("ok"), Row("ok"), Row("ok")};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    rows[i].id = QString("receipt-%1").arg(i);
    // Serials are 10, 1 and 12: only the receipt at index 1 clashes with the board already
    // programmed.
    rows[i].serial = i == 1 ? 1 : 10 + static_cast<qint64>(i);
    ASSERT_TRUE(spool.Put(rows[i], error)) << error.toStdString();
  }
  QStringList unreadable;
  std::vector<Spool::Refused> rejected;
  // Two of the three go in; the refused one is returned with its reason rather than stopping the
  // replay.
  EXPECT_EQ(spool.Replay(database, error, unreadable, &rejected), 2) << error.toStdString();
  ASSERT_EQ(rejected.size(), 1u);
  // The moved file keeps the receipt's id as its name, under rejected/ inside the spool folder.
  EXPECT_EQ(rejected[0].file, QDir(spool.Folder()).filePath("rejected/receipt-1.json"));
  EXPECT_FALSE(rejected[0].reason.isEmpty());
  EXPECT_TRUE(QFile::exists(rejected[0].file));
  // A file under rejected/ does not count as waiting, so the spool reads as empty.
  EXPECT_TRUE(spool.Empty());
  // The rows are the first board's 1 and the accepted 10 and 12; the refused receipt added
  // nothing.
  EXPECT_EQ(Column("serial"), (std::vector<QVariant>{1, 10, 12}));
  // The series continues after the highest number written from the spool, 12, so 13 comes next.
  EXPECT_EQ(NextSerial(database, {.programSha256 = "592fb28a", .first = 1, .largest = 100}, error), 13)
      << "the numbers of receipts written from the spool are not given again";
}

// A board tried again in its fixture keeps its number: each try has its
// row, the report counts the number by its last try, and still no number
// is in two programmed boards, nor in two boards in progress at once.
TEST_P(Record, ANumberTriedAgainHasARowForEachTryAndIsProgrammedOnce) {
  // The first board takes number 1 and stays in progress until it is finished below.
  const Series series{.programSha256 = "592fb28a", .first = 1, .largest = 100};
  QString error;
  QSqlDatabase database = Database();
  BoardRow first = Row();
  ASSERT_EQ(StartNumberedBoard(database, series, first, error), Start::Started) << error.toStdString();
  BoardRow again = Row();
  again.serial = first.serial;
  // While number 1 is still in progress, starting it again is refused.
  EXPECT_FALSE(StartBoardAgain(database, again, error)) << "two boards in progress with one number";
  first.result = "interrupted";
  first.finishedAt = first.startedAt.addSecs(2);
  ASSERT_TRUE(FinishBoard(database, first, error)) << error.toStdString();
  again.startedAt = first.finishedAt.addSecs(5);
  // Once the first try has ended, here as interrupted, the same number may start again with its
  // own row.
  ASSERT_TRUE(StartBoardAgain(database, again, error)) << error.toStdString();
  again.result = "ok";
  again.finishedAt = again.startedAt.addSecs(7);
  ASSERT_TRUE(FinishBoard(database, again, error)) << error.toStdString();
  BoardRow twice = Row("ok");
  twice.serial = first.serial;
  // Finished is false here and also flags the record's refusal, telling a programmed-number clash
  // apart from other failures.
  const Finished refused = FinishBoard(database, twice, error);
  EXPECT_FALSE(refused) << "one number in two programmed boards";
  EXPECT_TRUE(refused.refused);
  // Both tries keep their rows; the refused third board left none.
  EXPECT_EQ(Column("serial"), (std::vector<QVariant>{1, 1}));

  const auto report = ReadReport(database, {}, error);
  ASSERT_TRUE(report) << error.toStdString();
  ASSERT_EQ(report->series.size(), 1u);
  // The report judges number 1 by its later try, which ended ok, so it is neither a gap nor
  // interrupted.
  EXPECT_TRUE(report->series[0].gaps.empty()) << "number 1 ended programmed";
  ASSERT_EQ(report->series[0].blocks.size(), 1u);
  EXPECT_EQ(report->series[0].blocks[0].programmed, 1);
  EXPECT_EQ(report->series[0].blocks[0].interrupted, 0);
  // Retrying number 1 by hand does not hold the series back: the next number taken is 2.
  EXPECT_EQ(Take(series), 2) << "the series goes on past the number";
}

// Boards in two hours on two stations: numbers 1-6 ended, 7 still running, 8 unused.
void FillLine(QSqlDatabase database) {
  const QDateTime eight = QDateTime::fromString("2024-05-01T08:10:00Z", Qt::ISODate);
  const struct {
    qint64 serial;
    const char* result;
    const char* phase;
    const char* station;
    int minutes;
  } boards[] = {{1, "ok", "end-record", "bench-1", 0},
                {2, "ok", "end-record", "bench-2", 5},
                {3, "programming-error", "records", "bench-1", 10},
                {4, "ok", "end-record", "bench-2", 60},
                {5, "no-response", "probe", "bench-1", 65},
                {6, "ok", "end-record", "bench-1", 70},
                {7, "started", "", "bench-2", 75},
                {8, "unused", "probe", "bench-1", 80}};
  for (const auto& board : boards) {
    BoardRow row = Row(board.result);
    row.serial = board.serial;
    row.station = board.station;
    row.phase = board.phase;
    // Each board's start is the base time plus its minutes, e.g. 65 minutes adds 3900 seconds, 55
    // minutes after the base time.
    row.startedAt = eight.addSecs(60 * board.minutes);
    QString error;
    // A failed ASSERT returns from FillLine only; the calling test goes on and fails on its
    // counts.
    ASSERT_TRUE(FinishBoard(database, row, error)) << error.toStdString();
  }
}

// The local zone is set to UTC so that hour buckets begin on whole UTC hours whatever zone the
// test machine uses.
TEST_P(Record, TheReportCountsBoardsPerHourFailuresAndTheGapsInTheNumbers) {
  const test::LocalZone zone(test::Utc);
  QSqlDatabase database = Database();
  FillLine(database);
  QString error;
  const auto report = ReadReport(database, {}, error);
  ASSERT_TRUE(report) << error.toStdString();
  // Six boards ended (1-6); 7 is counted as unfinished, and 8, marked unused, is in neither count.
  EXPECT_EQ(report->total.boards, 6);
  // The ok boards are 1, 2, 4 and 6.
  EXPECT_EQ(report->total.ok, 4);
  EXPECT_EQ(report->unfinished, 1);
  ASSERT_EQ(report->hours.size(), 2u);
  EXPECT_EQ(report->hours[0].start, QDateTime::fromString("2024-05-01T08:00:00Z", Qt::ISODate));
  // The first hour holds serials 1, 2 and 3, of which 1 and 2 are ok.
  EXPECT_EQ(report->hours[0].count.boards, 3);
  EXPECT_EQ(report->hours[0].count.ok, 2);
  EXPECT_EQ(report->hours[1].start, QDateTime::fromString("2024-05-01T09:00:00Z", Qt::ISODate));
  // Only the phases where boards failed appear, probe and records; end-record, which only the ok
  // boards have, is absent.
  ASSERT_EQ(report->phases.size(), 2u);
  EXPECT_EQ(report->phases[0].phase, "probe");
  EXPECT_EQ(report->phases[1].phase, "records");
  ASSERT_EQ(report->ports.size(), 2u);
  EXPECT_EQ(report->ports[0].station, "bench-1");
  // bench-1 ran 1, 3, 5 and 6 (8 is unused), ok on 1 and 6.
  EXPECT_EQ(report->ports[0].count.boards, 4);
  EXPECT_EQ(report->ports[0].count.ok, 2);
  ASSERT_EQ(report->series.size(), 1u);
  const SeriesReport& series = report->series.front();
  EXPECT_EQ(series.used.first, 1);
  EXPECT_EQ(series.used.last, 8);
  std::vector<std::pair<qint64, qint64>> programmed;
  for (const SerialRange& range : series.programmed) programmed.emplace_back(range.first, range.last);
  // Consecutive programmed numbers merge into ranges: 1 and 2 become {1,2}, while 4 and 6 stand
  // alone.
  EXPECT_EQ(programmed, (std::vector<std::pair<qint64, qint64>>{{1, 2}, {4, 4}, {6, 6}}));
  std::vector<qint64> gaps;
  for (const SerialGap& gap : series.gaps) gaps.push_back(gap.serial);
  // A gap is each number from 1 to 8 that did not end programmed: 3 failed, 5 got no response, 7
  // is still running and 8 is unused.
  EXPECT_EQ(gaps, (std::vector<qint64>{3, 5, 7, 8}));

  // With a start time only boards from that hour on are counted: 4, 5 and 6, all in one hour.
  const auto later = ReadReport(database, QDateTime::fromString("2024-05-01T09:00:00Z", Qt::ISODate), error);
  ASSERT_TRUE(later) << error.toStdString();
  EXPECT_EQ(later->total.boards, 3);
  EXPECT_EQ(later->hours.size(), 1u);
}

// The record as the first version of qvr-program made it, with one board.
void MakeVersionOne(QSqlDatabase database) {
  // PostgreSQL stores times as TIMESTAMPTZ and SQLite as ISO text, so the old layout matches what
  // each driver held.
  const QString time = database.driverName() == "QPSQL" ? "TIMESTAMPTZ" : "TEXT";
  for (const QString& statement :
       {QString("DROP TABLE boards"), QString("DROP TABLE serial_series"),
        QString("DROP TABLE schema_version"),
        QString("CREATE TABLE schema_version (version INTEGER PRIMARY KEY)"),
        QString("INSERT INTO schema_version (version) VALUES (1)"),
        QString("CREATE TABLE serial_series (program_sha256 TEXT PRIMARY KEY, next_serial BIGINT NOT NULL)"),
        "CREATE TABLE boards (id TEXT PRIMARY KEY, serial BIGINT, serial_place TEXT, station TEXT NOT NULL,"
        " port TEXT NOT NULL, adapter TEXT, program_file TEXT NOT NULL, program_sha256 TEXT NOT NULL,"
        " kernel_sha256 TEXT NOT NULL, started_at " +
            time + " NOT NULL, finished_at " + time +
            ", result TEXT NOT NULL, exit_status INTEGER, phase TEXT, message TEXT, detail TEXT,"
            " records_sent INTEGER NOT NULL, records_acknowledged INTEGER NOT NULL, tool_version TEXT NOT "
            "NULL,"
            " UNIQUE (program_sha256, serial))",
        QString("CREATE INDEX boards_started_at ON boards (started_at)"),
        QString(
            "INSERT INTO boards (id, serial, station, port, program_file, program_sha256, kernel_sha256,"
            " started_at, result, records_sent, records_acknowledged, tool_version) VALUES ('old-board', 1,"
            " 'bench-1', 'COM1', 'demo-program.a20', '592fb28a', '9a1c', '2024-05-01T08:10:00.000Z', 'ok',"
            " 7, 7, '2.00')")}) {
    // A failed ASSERT here returns from MakeVersionOne only; the test then fails when the upgraded
    // record is checked.
    QSqlQuery query(database);
    ASSERT_TRUE(query.exec(statement))
        << statement.toStdString() << ": " << ErrorText(query.lastError()).toStdString();
  }
}

// The record is replaced by the version 1 layout, then a new Connection opens it; opening must
// upgrade the schema and keep the old board, whose new columns read back empty.
TEST_P(Record, AVersionOneRecordOpensAndGainsTheColumnsOfALine) {
  MakeVersionOne(Database());
  Connection later(target_);
  QString error;
  ASSERT_TRUE(later.Open(error)) << error.toStdString();
  QSqlDatabase database = later.Database();
  QSqlQuery version(database);
  // The highest version row counts, so after the upgrade it must equal the program's
  // SchemaVersion.
  ASSERT_TRUE(version.exec("SELECT max(version) FROM schema_version") && version.next());
  EXPECT_EQ(version.value(0).toInt(), SchemaVersion);

  BoardRow row = Row("ok");
  row.serial = 2;
  row.finishedAt = row.startedAt.addSecs(5);
  row.operatorName = "Anna Müller";
  row.lot = "L-2024-17";
  row.slot = "A";
  row.boardId = "B-000123";
  ASSERT_TRUE(FinishBoard(database, row, error)) << error.toStdString();
  std::vector<std::vector<QString>> columns;
  ASSERT_TRUE(ReadBoards(
      database, {},
      [&](const BoardRow& board) {
        columns.push_back({board.id, board.operatorName, board.lot, board.slot, board.boardId});
      },
      error))
      << error.toStdString();
  EXPECT_EQ(columns,
            (std::vector<std::vector<QString>>{{"old-board", "", "", "", ""},
                                               {row.id, "Anna Müller", "L-2024-17", "A", "B-000123"}}));
}

// A receipt with the line columns must survive the JSON round trip unchanged, and a receipt
// spooled in the older format, without those columns and with an extra target key, must still
// replay.
TEST_P(Record, AReceiptCarriesTheColumnsOfALineAndOneSpooledBeforeThemStillReplays) {
  test::TempDir folder;
  const Spool spool(QString::fromStdString(folder.Path().string()), target_);
  BoardRow row = Row("ok");
  row.finishedAt = row.startedAt.addSecs(3);
  row.operatorName = "Jörg";
  row.lot = "L-9";
  row.slot = "fixture 2";
  row.boardId = "B-1";
  EXPECT_EQ(BoardFromJson(BoardJson(row)), row);
  QString error;
  ASSERT_TRUE(spool.Put(row, error)) << error.toStdString();
  QFile old(QDir(spool.Folder()).filePath("old.json"));
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  // Raw string literals keep the JSON quotes unescaped; the trailing newline matches a file
  // written line by line.
  old.write(R"({"id":"old","serial":null,"serial_place":"","station":"bench-1","port":"COM1","adapter":"",)"
            R"("program_file":"demo-program.a20","program_sha256":"592fb28a","kernel_sha256":"9a1c",)"
            R"("started_at":"2024-05-01T08:10:00.000Z","finished_at":"2024-05-01T08:10:07.000Z",)"
            R"("result":"ok","exit_status":0,"phase":"end-record","message":"Programming ok","detail":"",)"
            R"("records_sent":7,"records_acknowledged":7,"tool_version":"2.00","target":"line"})"
            "\n");
  old.close();

  QSqlDatabase database = Database();
  QStringList unreadable;
  // Both the new receipt and the old one are written, and neither is reported unreadable.
  EXPECT_EQ(spool.Replay(database, error, unreadable), 2) << error.toStdString();
  EXPECT_TRUE(unreadable.isEmpty()) << unreadable.join(", ").toStdString();
  std::vector<BoardRow> boards;
  ASSERT_TRUE(ReadBoards(
      database, {}, [&](const BoardRow& board) { boards.push_back(board); }, error));
  ASSERT_EQ(boards.size(), 2u);
  EXPECT_EQ(boards[0].id, "old");
  EXPECT_EQ(boards[0].result, "ok");
  EXPECT_TRUE(boards[0].boardId.isEmpty());
  // Every field of the new receipt, the line columns included, comes back equal after going
  // through the spool and the record.
  EXPECT_EQ(boards[1], row);
}

// A schema_version row above the program's version makes Open fail, and the message names both
// versions and what to install.
TEST_P(Record, ASchemaNewerThanTheProgramIsRefusedWithWhatToDo) {
  QSqlQuery query(Database());
  ASSERT_TRUE(query.exec("INSERT INTO schema_version (version) VALUES (99)"));
  Connection later(target_);
  QString error;
  EXPECT_FALSE(later.Open(error));
  EXPECT_NE(error.indexOf("schema is version 99, newer than this qvr-program's " +
                          QString::number(SchemaVersion) + ": install the newer qvr-program"),
            -1)
      << error.toStdString();
}

// The name generator turns each RecordKind into the suffix of the test names, so a failure shows
// which database it came from.
INSTANTIATE_TEST_SUITE_P(Databases, Record, testing::Values(RecordKind::SQLite, RecordKind::PostgreSQL),
                         [](const auto& kind) { return test::KindName(kind.param); });

// The cluster on 127.0.0.1, as the Windows programs under wine reach it: the
// password is asked for over TCP too, and a wrong one is refused.
TEST(PostgresOnLoopback, AsksForThePasswordOverTcp) {
  // Missing returns the reason the server cannot be run here, empty when it can; the test is
  // skipped rather than failed.
  if (const std::string missing = test::PostgresServer::Missing(); !missing.empty()) GTEST_SKIP() << missing;
  const test::PostgresServer server(false, test::PostgresServer::Listen::Loopback);
  QString error;
  const auto target = ParseTarget(QString::fromStdString(server.Url()), error);
  ASSERT_TRUE(target) << error.toStdString();
  EXPECT_EQ(target->host, "127.0.0.1");
  ::setenv("PGPASSWORD", "wrong", 1);
  EXPECT_FALSE(Connection(*target).Open(error));
  EXPECT_NE(error.indexOf("password authentication failed"), -1) << error.toStdString();
  ::setenv("PGPASSWORD", test::PostgresServer::Password, 1);
  EXPECT_TRUE(Connection(*target).Open(error)) << error.toStdString();
}

// One URL and what it must parse into; port is -1 where the URL gives none, and a non-empty error
// means parsing must fail with that text.
struct TargetCase {
  const char* name;
  const char* text;
  const char* host;
  int port;
  const char* user;
  const char* database;
  const char* options;
  const char* error;  // empty when it reads
};

// gtest prints a parameter with this overload in failure messages, so the URL shows instead of the
// struct's bytes.
void PrintTo(const TargetCase& c, std::ostream* out) { *out << c.text; }

class Targets : public testing::TestWithParam<TargetCase> {};

TEST_P(Targets, AreReadByLibpqsRules) {
  const TargetCase& c = GetParam();
  QString error;
  const auto target = ParseTarget(c.text, error);
  // Tests the first character of the C string, so any non-empty error text selects the failure
  // branch.
  if (*c.error) {
    EXPECT_FALSE(target);
    EXPECT_NE(error.indexOf(c.error), -1) << error.toStdString();
    return;
  }
  ASSERT_TRUE(target) << error.toStdString();
  EXPECT_EQ(target->kind, Target::Kind::PostgreSQL);
  EXPECT_EQ(target->host.toStdString(), c.host);
  EXPECT_EQ(target->port, c.port);
  EXPECT_EQ(target->user.toStdString(), c.user);
  EXPECT_EQ(target->database.toStdString(), c.database);
  EXPECT_EQ(target->options.toStdString(), c.options);
}

// The cases cover a percent-encoded socket folder decoded to a path, a bracketed IPv6 host, query
// parameters gathered into key='value' options sorted by name, a password refused both in the user
// part and as a parameter, and a port that is not a number.
INSTANTIATE_TEST_SUITE_P(
    Urls, Targets,
    testing::Values(TargetCase{"UserHostDatabase", "postgresql://qvr@db.line/boards", "db.line", -1, "qvr",
                               "boards", "", ""},
                    TargetCase{"Port", "postgres://qvr@10.0.0.5:5433/line", "10.0.0.5", 5433, "qvr", "line",
                               "", ""},
                    TargetCase{"SocketFolder", "postgresql://qvr@%2Fvar%2Frun%2Fpostgresql/line",
                               "/var/run/postgresql", -1, "qvr", "line", "", ""},
                    TargetCase{"Ipv6", "postgresql://[::1]:5432/line", "::1", 5432, "", "line", "", ""},
                    TargetCase{"Parameters", "postgresql://qvr@db/line?sslmode=require&connect_timeout=2",
                               "db", -1, "qvr", "line", "connect_timeout='2' sslmode='require'", ""},
                    TargetCase{"Password", "postgresql://qvr:secret@db/line", "", -1, "", "", "",
                               "put it in PGPASSWORD or ~/.pgpass"},
                    TargetCase{"PasswordParameter", "postgresql://qvr@db/line?password=secret", "", -1, "",
                               "", "", "put it in PGPASSWORD or ~/.pgpass"},
                    TargetCase{"UnknownParameter", "postgresql://db/line?colour=blue", "", -1, "", "", "",
                               "invalid URI query parameter"},
                    TargetCase{"BadPort", "postgresql://db:http/line", "", -1, "", "", "",
                               "the port must be a number from 1 to 65535, got 'http'"}),
    [](const auto& c) { return std::string(c.param.name); });

// One sslmode request and whether a client without TLS must refuse it.
struct TlsCase {
  const char* label;
  SslRequest request;
  bool refusedWithoutTls;
};

void PrintTo(const TlsCase& c, std::ostream* out) { *out << c.label; }

class TlsRequests : public testing::TestWithParam<TlsCase> {};

// A client without TLS (the Windows build's libpq) refuses what would need it,
// naming where it was asked for and what to do instead; one with TLS refuses nothing.
TEST_P(TlsRequests, AreRefusedAtOnceByAClientWithoutTls) {
  const TlsCase& c = GetParam();
  // A client that has TLS refuses no request, including the ones a client without TLS refuses.
  EXPECT_FALSE(RefusalWithoutTls(c.request, true));
  const auto refusal = RefusalWithoutTls(c.request, false);
  // Without TLS only require, verify-ca and verify-full are refused; prefer, allow, disable and
  // the default go on unencrypted.
  ASSERT_EQ(refusal.has_value(), c.refusedWithoutTls);
  if (!refusal) return;
  // The refusal begins with the request's setting, then gives the same fixed advice for every
  // mode.
  EXPECT_EQ(*refusal,
            c.request.setting +
                " asks for TLS, which this build's PostgreSQL client does not have, and the record is "
                "never sent in the clear instead: reach the server through a tunnel that encrypts "
                "(ssh -L, stunnel) and connect to the tunnel with sslmode=disable, or, where the "
                "server is on a trusted network, use sslmode=disable or sslmode=prefer");
}

// The last case stands for libpq's default, an empty mode with an empty PGSSLMODE, which is not
// refused.
INSTANTIATE_TEST_SUITE_P(Modes, TlsRequests,
                         testing::Values(TlsCase{"Require", {"require", "sslmode=require"}, true},
                                         TlsCase{"VerifyCa", {"verify-ca", "sslmode=verify-ca"}, true},
                                         TlsCase{
                                             "VerifyFull", {"verify-full", "PGSSLMODE=verify-full"}, true},
                                         TlsCase{"Prefer", {"prefer", "sslmode=prefer"}, false},
                                         TlsCase{"Allow", {"allow", "sslmode=allow"}, false},
                                         TlsCase{"Disable", {"disable", "PGSSLMODE=disable"}, false},
                                         TlsCase{"LibpqsDefault", {"", "PGSSLMODE="}, false}),
                         [](const auto& c) { return std::string(c.param.label); });

// Linux's libpq has TLS: a URL that asks for it is read as before, whether
// the URL or PGSSLMODE asks (the refusal is the Windows build's, tried under wine).
TEST(Targets, ThatAskForTlsAreReadWhereLibpqHasIt) {
  QString error;
  for (const char* url :
       {"postgresql://qvr@db/line?sslmode=require", "postgresql://qvr@db/line?sslmode=verify-full",
        "postgresql://qvr@db/line?requiressl=1"})
    EXPECT_TRUE(ParseTarget(url, error)) << url << ": " << error.toStdString();
  // The environment variable alone asks for TLS here; it is unset after the check so later tests
  // parse without it, and because EXPECT does not return early, the unset still runs if the check
  // fails.
  qputenv("PGSSLMODE", "verify-ca");
  EXPECT_TRUE(ParseTarget("postgresql://qvr@db/line", error)) << error.toStdString();
  qunsetenv("PGSSLMODE");
}

// Text that is not a postgres URL names an SQLite file, with a relative name resolved against the
// current directory into an absolute path.
TEST(Targets, AnythingElseIsAnSQLiteFileByItsFullName) {
  QString error;
  const auto target = ParseTarget("line.sqlite", error);
  ASSERT_TRUE(target);
  EXPECT_EQ(target->kind, Target::Kind::SQLite);
  EXPECT_EQ(target->file, QDir::current().absoluteFilePath("line.sqlite"));
}

}  // namespace
}  // namespace qvr::record
