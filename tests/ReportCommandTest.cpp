// qvr-program --report as a line's engineer runs it, in a time zone east of
// UTC, on an SQLite record of a known shift: the report's lines, its JSON,
// the boards' table with --report-csv, and a table that cannot be written.
#include <QJsonArray>
#include <QUuid>

#include "record/Boards.h"
#include "record/Connection.h"
#include "tests/support/LocalZone.h"
#include "tests/support/ProgramProcess.h"

namespace qvr {
namespace {

using namespace std::chrono_literals;
using test::JsonLines;
using test::ProgramProcess;
using test::Subprocess;

// Numbers 1-60 of one series from 08:00 UTC on, a board a minute: 12 was
// interrupted and its board programmed as 61 after the shift; seven failed.
constexpr int Failed[] = {17, 23, 31, 40, 41, 42, 55};

// Builds the row for one number of the shift. Even numbers sit in the left slot on /dev/ttyUSB0
// and odd ones in the right slot on /dev/ttyUSB1. Each board finishes 7 s after it starts, which
// the table shows as 7.000 seconds. Numbers 12 and 61 share the board ID B-12, so they count as
// one board in the first-pass yield.
record::BoardRow Numbered(qint64 serial, const QDateTime& started, const QString& result) {
  const bool ok = result == "ok";
  // The phase follows the result: end-record for ok, erase for interrupted and records for every
  // failure, so all seven failures share one phase in the failure table.
  return {.id = QUuid::createUuid().toString(QUuid::WithoutBraces),
          .serial = serial,
          .serialPlace = "7FF0,le32",
          .station = "bench-1",
          .port = serial % 2 == 0 ? "/dev/ttyUSB0" : "/dev/ttyUSB1",
          .programFile = "door.a20",
          .programSha256 = "592fb28a",
          .kernelSha256 = "9a1c",
          .startedAt = started,
          .finishedAt = started.addSecs(7),
          .result = result,
          .phase = ok                        ? "end-record"
                   : result == "interrupted" ? "erase"
                                             : "records",
          .toolVersion = "2.00",
          .slot = serial % 2 == 0 ? "left" : "right",
          .boardId = serial == 12 || serial == 61 ? "B-12" : ""};
}

class Report : public ProgramProcess {
 protected:
  // Writes 61 boards, number n starting n - 1 minutes after 08:00 UTC. Numbers 1-60 fall in the
  // 08:00 UTC hour (10:00 +02:00) and 61 alone in the next one. Number 12 ends interrupted and the
  // numbers in Failed end as programming errors.
  void SetUp() override {
    ProgramProcess::SetUp();
    QString error;
    record::Connection connection(*record::ParseTarget(QString::fromStdString(Target()), error));
    ASSERT_TRUE(connection.Open(error)) << error.toStdString();
    QSqlDatabase database = connection.Database();
    const QDateTime eight = QDateTime::fromString("2024-05-01T08:00:00Z", Qt::ISODate);
    for (qint64 serial = 1; serial <= 61; ++serial) {
      const bool failed = std::find(std::begin(Failed), std::end(Failed), serial) != std::end(Failed);
      const QString result = serial == 12 ? "interrupted" : failed ? "programming-error" : "ok";
      ASSERT_TRUE(
          record::FinishBoard(database, Numbered(serial, eight.addSecs(60 * (serial - 1)), result), error))
          << error.toStdString();
    }
  }

  // SetUp fills this file and the program is given it after --report, so both sides see one
  // record.
  std::string Target() const { return (dir.Path() / "line.sqlite").string(); }

  Subprocess Run(std::vector<std::string> arguments) const {
    // Every run starts with --report and the record, so each test passes only the options that
    // follow.
    arguments.insert(arguments.begin(), {"--report", Target()});
    test::Environment environment = test::OwnEnvironment();
    // TZ is set only for the child process; on 1 May this zone is two hours east of UTC, which is
    // where each +02:00 in the expected text comes from.
    environment["TZ"] = test::Berlin;
    return StartProgram(arguments, environment);
  }

  std::string Read(const std::string& name) const {
    // Binary mode keeps the table's CRLF line ends byte for byte for the checks below.
    std::ifstream in(dir.Path() / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
};

// Expected numbers: 61 - 7 - 1 = 53 programmed, and the yield leaves the interrupted board out, 53
// / 60 = 88.3 %. The first hour holds 1-60, with 52 of 59 counted boards = 88.1 %. The right slot
// has the odd failures 17, 23, 31, 41 and 55, so 5 of 7 = 71.4 %; the left has 40 and 42. The
// series line names the first five failures and counts the rest.
TEST_F(Report, SaysTheLocalTimeTheYieldsAndEachRunOfNumbersInALine) {
  // Midnight UTC is echoed back in the machine's zone as 02:00 +02:00.
  Subprocess report = Run({"--since", "2024-05-01T00:00:00Z"});
  ASSERT_EQ(report.Wait(30s), 0) << report.Err();
  const std::string& out = report.Out();
  for (const char* line :
       {"boards started since 2024-05-01 02:00 +02:00\n",
        "61 boards: 53 programmed, 7 failed, 1 interrupted (not in the yield), yield 88.3 %\n",
        "First-pass yield 88.3 %: 53 of 60 boards programmed on their first try\n",
        "  2024-05-01 10:00 +02:00      60          52       7            1   88.1 %\n",
        "  2024-05-01 11:00 +02:00       1           1       0            0  100.0 %\n",
        "  records  bench-1  right             5  71.4 %      71.4 %\n",
        "  records  bench-1  left              2  28.6 %     100.0 %\n",
        "    1-61: 53 programmed, 7 failed (17, 23, 31, 40, 41 and 2 more), 1 interrupted (12)\n"}) {
    EXPECT_NE(out.find(line), std::string::npos) << line << "in:\n" << out;
  }
  // The text groups numbers into runs and prints no gap line, although the JSON still lists every
  // gap.
  EXPECT_EQ(out.find("gap "), std::string::npos) << "no line for each number:\n" << out;
}

TEST_F(Report, JsonCarriesTheSameFacts) {
  Subprocess report = Run({"--json"});
  ASSERT_EQ(report.Wait(30s), 0) << report.Err();
  // The report is the first JSON line of the output.
  const QJsonObject object = JsonLines(report.Out()).at(0);
  EXPECT_EQ(object.value("boards").toInt(), 61);
  EXPECT_EQ(object.value("failed").toInt(), 7);
  EXPECT_EQ(object.value("interrupted").toInt(), 1);
  // The exact match needs the value rounded to one decimal: 53 / 60 = 88.33 gives 88.3.
  EXPECT_EQ(object.value("yield_percent").toDouble(), 88.3);
  // B-12's interrupted try and its later success as 61 are one board, leaving 60 boards, 53 of
  // them programmed on the first try.
  EXPECT_EQ(object.value("first_pass").toObject(),
            (QJsonObject{{"boards", 60}, {"programmed", 53}, {"yield_percent", 88.3}}));
  const QJsonArray hours = object.value("hours").toArray();
  ASSERT_EQ(hours.size(), 2);
  EXPECT_EQ(hours.at(0).toObject().value("hour").toString(), "2024-05-01T10:00:00+02:00");
  const QJsonArray places = object.value("failures_by_place").toArray();
  ASSERT_EQ(places.size(), 2);
  // The port stays empty for a place named by its slot.
  EXPECT_EQ(places.at(0).toObject(), (QJsonObject{{"phase", "records"},
                                                  {"station", "bench-1"},
                                                  {"slot", "right"},
                                                  {"port", ""},
                                                  {"failed", 5},
                                                  {"percent", 71.4},
                                                  {"cumulative_percent", 71.4}}));
  const QJsonObject series = object.value("series").toArray().at(0).toObject();
  EXPECT_EQ(series.value("blocks").toArray(), (QJsonArray{QJsonObject{{"first", 1},
                                                                      {"last", 61},
                                                                      {"programmed", 53},
                                                                      {"failed", 7},
                                                                      {"interrupted", 1},
                                                                      {"unfinished", 0},
                                                                      {"unused", 0}}}));
  // Eight gaps, as many as the failed and interrupted numbers together.
  EXPECT_EQ(series.value("gaps").toArray().size(), 8) << "each number still has its gap";
}

TEST_F(Report, WritesEveryBoardIntoTheTable) {
  Subprocess report = Run({"--report-csv", (dir.Path() / "shift.csv").string()});
  ASSERT_EQ(report.Wait(30s), 0) << report.Err();
  const std::string table = Read("shift.csv");
  // Operator and lot are empty because Numbered sets neither; the start is local time with its
  // offset.
  EXPECT_TRUE(table.starts_with(
      "started,station,operator,lot,slot,port,serial,result,phase,seconds,program_sha256,board_id\r\n"
      "2024-05-01T10:00:00+02:00,bench-1,,,right,/dev/ttyUSB1,1,ok,end-record,7.000,592fb28a,\r\n"))
      << table;
  // Number 12 started 11 minutes after 08:00 UTC, at 10:11 local. The leading CRLF makes the match
  // begin at the start of a line.
  EXPECT_NE(table.find("\r\n2024-05-01T10:11:00+02:00,bench-1,,,left,/dev/ttyUSB0,12,interrupted,erase,7.000,"
                       "592fb28a,B-12\r\n"),
            std::string::npos)
      << table;
  std::size_t lines = 0;
  // Counts CRLF pairs, stepping two past each one so that no pair is counted twice.
  for (std::size_t at = table.find("\r\n"); at != std::string::npos; at = table.find("\r\n", at + 2)) ++lines;
  EXPECT_EQ(lines, 62u) << "a header and a line for each board";
  // The last row is 61, which carries B-12, so the rows follow their start order.
  EXPECT_TRUE(table.ends_with("B-12\r\n")) << table;
}

TEST_F(Report, ATableThatCannotBeWrittenIsNamedWithTheReasonAndLeavesNoFile) {
  // The directory "none" is never created, so opening the file fails with ENOENT.
  const std::string table = (dir.Path() / "none" / "shift.csv").string();
  Subprocess report = Run({"--report-csv", table});
  // A table that cannot be written gives exit code 2, with the system's reason in the message.
  EXPECT_EQ(report.Wait(30s), 2) << report.Out() << report.Err();
  EXPECT_NE(report.Err().find("Cannot write the table " + table + ": No such file or directory"),
            std::string::npos)
      << report.Err();
  EXPECT_FALSE(std::filesystem::exists(table));
  // A failing table does not stop the report on standard output, and it leaves no partial file.
  EXPECT_NE(report.Out().find("61 boards"), std::string::npos) << "the report itself is still shown";
}

}  // namespace
}  // namespace qvr
