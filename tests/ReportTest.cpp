// The report on a line's record of known boards, on an SQLite file and a
// throwaway PostgreSQL cluster: hours in the local time of zones east and
// west of whole hours and across a change of the clocks, interrupted boards
// apart from failed ones, the first-pass yield, failures by phase and place,
// runs of serial numbers, and the boards as a table for other systems.
#include <gtest/gtest.h>

#include <QUuid>

#include "record/Boards.h"
#include "record/LocalTime.h"
#include "record/Report.h"
#include "record/ReportViews.h"
#include "tests/support/LocalZone.h"
#include "tests/support/OpenRecord.h"

namespace qvr::record {
namespace {

using test::RecordKind;

// A board as the test writes it; an empty text is a column left empty.
struct Board {
  // FillShift fills these fields by position, so their order is the order of its braces.
  const char* started;  // ISO 8601, UTC
  // "started" stands for a board still running; RowOf gives it no finish time.
  const char* result;
  // With no number the serial column stays empty, and such a board joins no run of numbers.
  std::optional<qint64> serial = std::nullopt;
  const char* phase = "";
  const char* slot = "";
  const char* port = "/dev/ttyUSB0";
  const char* boardId = "";
  const char* station = "bench-1";
};

// ISODateWithMs keeps milliseconds such as .125. Every ended board finishes 7250 ms after its
// start, which is the 7.250 seconds of the table, while a started one keeps a null finish.
BoardRow RowOf(const Board& board) {
  const QDateTime started = QDateTime::fromString(board.started, Qt::ISODateWithMs);
  const bool ended = QString(board.result) != "started";
  return {.id = QUuid::createUuid().toString(QUuid::WithoutBraces),
          .serial = board.serial,
          .station = board.station,
          .port = board.port,
          .programFile = "demo-program.a20",
          .programSha256 = "592fb28a",
          .kernelSha256 = "9a1c",
          .startedAt = started,
          .finishedAt = ended ? started.addMSecs(7250) : QDateTime(),
          .result = board.result,
          .phase = board.phase,
          .toolVersion = "2.00",
          .slot = board.slot,
          .boardId = board.boardId};
}

// Each test runs once for each record kind in the instantiation below, against the database
// OpenRecord provides.
class Reports : public test::OpenRecord {
 protected:
  void Fill(std::initializer_list<Board> boards) {
    QSqlDatabase database = Database();
    for (const Board& board : boards) {
      QString error;
      // ASSERT_TRUE in a void helper returns from Fill only; the remaining boards stay unwritten
      // and the test goes on.
      ASSERT_TRUE(FinishBoard(database, RowOf(board), error)) << error.toStdString();
    }
  }

  // A null since reads every board. EXPECT is used instead of ASSERT because the helper returns a
  // value; on failure an empty Report comes back and the test's own checks fail.
  Report Read(const QDateTime& since = {}) {
    QSqlDatabase database = Database();
    QString error;
    const std::optional<Report> report = ReadReport(database, since, error);
    EXPECT_TRUE(report) << error.toStdString();
    return report.value_or(Report{});
  }

  // Boards B-1 and B-2 carry a board ID, numbers 5, 6 and 7 only their number,
  // two boards neither.
  void FillShift() {
    // Numbers 11 to 19 are absent, so 20 and 21 form a run of their own; the 09:00 hour holds only
    // those two.
    Fill({{"2024-05-01T08:00:00Z", "no-response", 1, "probe", "A", "/dev/ttyUSB0", "B-1"},
          {"2024-05-01T08:01:00Z", "ok", 2, "end-record", "A", "/dev/ttyUSB0", "B-1"},
          {"2024-05-01T08:02:00Z", "interrupted", 3, "records", "B", "/dev/ttyUSB1", "B-2"},
          {"2024-05-01T08:03:00Z", "ok", 4, "end-record", "B", "/dev/ttyUSB1", "B-2"},
          {"2024-05-01T08:04:00Z", "ok", 5, "end-record", "A"},
          {"2024-05-01T08:05:00Z", "programming-error", 6, "records", "B", "/dev/ttyUSB1"},
          {"2024-05-01T08:06:00Z", "interrupted", 7, "erase", "A"},
          {"2024-05-01T08:07:00Z", "ok", std::nullopt, "end-record", "", "/dev/ttyUSB2"},
          {"2024-05-01T08:08:00Z", "erase-error", std::nullopt, "erase", "", "/dev/ttyUSB2", "", "bench-2"},
          {"2024-05-01T08:09:00Z", "started", 8},
          {"2024-05-01T08:10:00Z", "unused", 9, "probe", "A"},
          {"2024-05-01T08:11:00Z", "no-response", 10, "probe", "A"},
          {"2024-05-01T09:00:00Z", "ok", 20, "end-record", "A"},
          {"2024-05-01T09:01:00Z", "ok", 21, "end-record", "B", "/dev/ttyUSB1"}});
  }
};

struct ZoneCase {
  const char* zone;
  std::vector<std::pair<std::string, int>> hours;  // each hour as shown, and its boards
};

// In Kolkata, at +5:30, 08:10Z is 13:40 and falls in 13:00; 08:40Z and 09:05Z are 14:10 and 14:35,
// both in 14:00; 11:20Z is 16:50, in 16:00. Hours are local whole hours, not UTC hours shifted.
TEST_P(Reports, HoursAreTheLocalTimesOwnWithTheirOffset) {
  Fill({{"2024-05-01T08:10:00Z", "ok"},
        {"2024-05-01T08:40:00Z", "ok"},
        {"2024-05-01T09:05:00Z", "no-response", std::nullopt, "probe"},
        {"2024-05-01T11:20:00Z", "ok"},
        // 02:30 in Berlin twice, when the clocks go back.
        {"2024-10-27T00:30:00Z", "ok"},
        {"2024-10-27T01:30:00Z", "ok"}});
  const ZoneCase cases[] = {
      {test::Utc,
       {{"2024-05-01 08:00 +00:00", 2},
        {"2024-05-01 09:00 +00:00", 1},
        {"2024-05-01 11:00 +00:00", 1},
        {"2024-10-27 00:00 +00:00", 1},
        {"2024-10-27 01:00 +00:00", 1}}},
      {test::Berlin,
       {{"2024-05-01 10:00 +02:00", 2},
        {"2024-05-01 11:00 +02:00", 1},
        {"2024-05-01 13:00 +02:00", 1},
        {"2024-10-27 02:00 +02:00", 1},
        {"2024-10-27 02:00 +01:00", 1}}},
      {test::Kolkata,
       {{"2024-05-01 13:00 +05:30", 1},
        {"2024-05-01 14:00 +05:30", 2},
        {"2024-05-01 16:00 +05:30", 1},
        {"2024-10-27 06:00 +05:30", 1},
        {"2024-10-27 07:00 +05:30", 1}}},
  };
  // Each zone rereads the same record, so the hours follow the zone in force at read time.
  for (const ZoneCase& c : cases) {
    const test::LocalZone zone(c.zone);
    std::vector<std::pair<std::string, int>> hours;
    for (const HourCount& hour : Read().hours)
      hours.emplace_back(LocalMinuteText(hour.start).toStdString(), hour.count.boards);
    EXPECT_EQ(hours, c.hours) << c.zone;
  }
}

TEST_P(Reports, InterruptedBoardsAreNeitherPassedNorFailed) {
  FillShift();
  const Report report = Read();
  // The 14 rows less 8 (still started) and 9 (unused) leave 12 boards. The ok ones are 2, 4, 5,
  // the unnumbered ok board, 20 and 21.
  EXPECT_EQ(report.total.boards, 12);
  EXPECT_EQ(report.total.ok, 6);
  EXPECT_EQ(report.total.interrupted, 2);
  // 12 - 6 - 2 = 4 failed: 1, 6, 10 and bench-2's erase error. The yield is 6 / (12 - 2) = 60 %.
  EXPECT_EQ(report.total.Failed(), 4);
  EXPECT_DOUBLE_EQ(report.total.Yield(), 60.0);
  // Number 8, still started.
  EXPECT_EQ(report.unfinished, 1);
  ASSERT_EQ(report.phases.size(), 3u);
  // probe leads with 1 and 10; the unused 9 also has phase probe but does not count.
  EXPECT_EQ(report.phases[0].phase, "probe");
  EXPECT_EQ(report.phases[0].failed, 2);
  ASSERT_FALSE(report.hours.empty());
  // Every failed and interrupted board started in the 08:00 hour.
  EXPECT_EQ(report.hours[0].count.interrupted, 2);
  EXPECT_EQ(report.hours[0].count.Failed(), 4);
}

TEST_P(Reports, TheFirstPassYieldKnowsABoardByItsIdOrItsNumber) {
  FillShift();
  const Report report = Read();
  // Tried: B-1 (failed first), B-2 (its interrupted try is none), 5, 6, the
  // two without either, 10, 20 and 21; 7 was only interrupted.
  EXPECT_EQ(report.firstPass.boards, 9);
  // Programmed first time: 4 for B-2, 5, the unnumbered ok board, 20 and 21. B-1 failed first, so
  // its later ok does not count.
  EXPECT_EQ(report.firstPass.ok, 5);
}

TEST_P(Reports, FailuresByPhaseAndPlaceComeMostFirst) {
  FillShift();
  std::vector<std::tuple<std::string, std::string, std::string, std::string, int>> places;
  for (const FailurePlace& place : Read().failures) {
    places.emplace_back(place.phase.toStdString(), place.station.toStdString(), place.slot.toStdString(),
                        place.port.toStdString(), place.failed);
  }
  // A slot names the place and leaves its port empty; only bench-2's board, which has no slot,
  // keeps its port. The interrupted 3 and 7 are not failures.
  EXPECT_EQ(places, (decltype(places){{"probe", "bench-1", "A", "", 2},
                                      {"erase", "bench-2", "", "/dev/ttyUSB2", 1},
                                      {"records", "bench-1", "B", "", 1}}));
}

TEST_P(Reports, SerialNumbersComeInRunsWithHowTheirBoardsEnded) {
  FillShift();
  const Report report = Read();
  ASSERT_EQ(report.series.size(), 1u);
  std::vector<std::vector<qint64>> blocks;
  for (const SerialBlock& block : report.series[0].blocks) {
    blocks.push_back({block.range.first, block.range.last, block.programmed, block.failed, block.interrupted,
                      block.unfinished, block.unused});
  }
  // For 1-10: programmed 2, 4, 5; failed 1, 6, 10; interrupted 3, 7; unfinished 8; unused 9.
  // Unnumbered boards join no run.
  EXPECT_EQ(blocks, (std::vector<std::vector<qint64>>{{1, 10, 3, 3, 2, 1, 1}, {20, 21, 2, 0, 0, 0, 0}}));
}

TEST_P(Reports, TheBoardsTableHasEveryColumnInLocalTime) {
  const test::LocalZone zone(test::Berlin);
  // Started at 08:10:00.125Z, in Berlin the started column shows 10:10:00+02:00 without the
  // milliseconds, while seconds keeps 7.250.
  BoardRow row = RowOf({"2024-05-01T08:10:00.125Z", "no-response", 17, "probe", "A", "/dev/ttyUSB0", "B-1"});
  row.operatorName = "Anna";
  row.lot = "L-7";
  // A running board leaves phase and seconds empty, since it has no finish time.
  BoardRow running = RowOf({"2024-05-01T08:12:00Z", "started", 18});
  QSqlDatabase database = Database();
  QString error;
  ASSERT_TRUE(FinishBoard(database, row, error)) << error.toStdString();
  ASSERT_TRUE(FinishBoard(database, running, error)) << error.toStdString();
  std::string table = CsvHeader();
  // {} as since reads every board; the callback gets each row, here in start order.
  ASSERT_TRUE(ReadBoards(
      database, {}, [&](const BoardRow& board) { table += CsvLine(board); }, error))
      << error.toStdString();
  EXPECT_EQ(table,
            "started,station,operator,lot,slot,port,serial,result,phase,seconds,program_sha256,board_id\r\n"
            "2024-05-01T10:10:00+02:00,bench-1,Anna,L-7,A,/dev/ttyUSB0,17,no-response,probe,7.250,592fb28a,"
            "B-1\r\n"
            "2024-05-01T10:12:00+02:00,bench-1,,,,/dev/ttyUSB0,18,started,,,592fb28a,\r\n");
}

TEST_P(Reports, SinceLeavesOutTheBoardsBefore) {
  FillShift();
  // The bound is inclusive: board 20 started exactly at 09:00 and is counted. Only 20 and 21
  // remain, both ok.
  const Report report = Read(QDateTime::fromString("2024-05-01T09:00:00Z", Qt::ISODate));
  EXPECT_EQ(report.total.boards, 2);
  EXPECT_EQ(report.firstPass.boards, 2);
  EXPECT_TRUE(report.failures.empty());
  ASSERT_EQ(report.series.size(), 1u);
  ASSERT_EQ(report.series[0].blocks.size(), 1u);
  EXPECT_EQ(report.series[0].blocks[0].range.first, 20);
}

// Names each instance after its record kind.
INSTANTIATE_TEST_SUITE_P(Databases, Reports, testing::Values(RecordKind::SQLite, RecordKind::PostgreSQL),
                         [](const auto& kind) { return test::KindName(kind.param); });

struct CsvCase {
  const char* name;
  QString text;
  std::string field;
};

void PrintTo(const CsvCase& c, std::ostream* out) { *out << c.name; }

class CsvFields : public testing::TestWithParam<CsvCase> {};

// A field with a comma, quote, CR or LF is quoted, with inner quotes doubled. A leading =, +, -, @
// or tab gets an apostrophe first, and the result is quoted if it then needs it. An = inside and a
// leading apostrophe are left as they are.
TEST_P(CsvFields, AreQuotedAsRfc4180SaysAndNeverRunAsAFormula) {
  EXPECT_EQ(CsvText(GetParam().text), GetParam().field);
}

// NonAscii is quoted for its comma alone, not for its letters.
INSTANTIATE_TEST_SUITE_P(
    HostileValues, CsvFields,
    testing::Values(CsvCase{"Plain", "bench-1", "bench-1"}, CsvCase{"Empty", "", ""},
                    CsvCase{"Comma", "Line 2, left", "\"Line 2, left\""},
                    CsvCase{"Quotes", "the \"odd\" one", "\"the \"\"odd\"\" one\""},
                    CsvCase{"LineFeed", "two\nlines", "\"two\nlines\""},
                    CsvCase{"CarriageReturn", "two\r\nlines", "\"two\r\nlines\""},
                    CsvCase{"NonAscii", "Jörg Müller, 東京", "\"Jörg Müller, 東京\""},
                    CsvCase{"Formula", "=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
                    CsvCase{"Plus", "+1", "'+1"}, CsvCase{"Minus", "-2+3", "'-2+3"},
                    CsvCase{"At", "@SUM(A1)", "'@SUM(A1)"}, CsvCase{"Tab", "\tx", "'\tx"},
                    CsvCase{"EqualsInside", "a=b", "a=b"}, CsvCase{"QuoteFirst", "'x", "'x"}),
    [](const auto& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace qvr::record
