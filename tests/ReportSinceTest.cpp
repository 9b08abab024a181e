// qvr-program --report --since as a user in some time zone runs it: the
// record keeps its boards' times in UTC, and a date or time without a zone
// is the machine's local time, its time of day kept.
#include <QDateTime>
#include <QUuid>

#include "record/Boards.h"
#include "record/Connection.h"
#include "record/Target.h"
#include "tests/support/ProgramProcess.h"

namespace qvr {
namespace {

using namespace std::chrono_literals;
using test::JsonLines;
using test::ProgramProcess;
using test::Subprocess;

// When the boards of the record started, in UTC.
constexpr const char* Starts[] = {"2024-04-30T23:30:00Z", "2024-05-01T02:00:00Z", "2024-05-01T07:30:00Z",
                                  "2024-05-01T08:30:00Z", "2024-05-01T09:30:00Z"};

// Zones as the C library reads TZ, with their rules written out, so that no
// time zone database is needed. On 1 May: UTC-4, UTC+2, UTC+5:30.
constexpr char Utc[] = "UTC0";
constexpr char NewYork[] = "EST5EDT,M3.2.0,M11.1.0";
constexpr char Berlin[] = "CET-1CEST,M3.5.0,M10.5.0/3";
constexpr char Kolkata[] = "IST-5:30";

struct SinceCase {
  std::string name;
  const char* zone;
  std::string since;
  std::string sinceUtc;  // what the report says it counted from
  int boards;
};

void PrintTo(const SinceCase& c, std::ostream* out) { *out << c.name; }

class ReportSince : public ProgramProcess, public testing::WithParamInterface<SinceCase> {
 protected:
  void SetUp() override {
    ProgramProcess::SetUp();
    QString error;
    const auto target = record::ParseTarget(QString::fromStdString(Record()), error);
    ASSERT_TRUE(target) << error.toStdString();
    record::Connection connection(*target);
    ASSERT_TRUE(connection.Open(error)) << error.toStdString();
    QSqlDatabase database = connection.Database();
    for (const char* start : Starts) {
      const record::BoardRow row{.id = QUuid::createUuid().toString(QUuid::WithoutBraces),
                                 .station = "bench-1",
                                 .port = "/dev/ttyUSB0",
                                 .programFile = "demo-program.a20",
                                 .programSha256 = "592fb28a",
                                 .kernelSha256 = "9a1c",
                                 .startedAt = QDateTime::fromString(start, Qt::ISODate),
                                 .result = "ok",
                                 .phase = "end-record",
                                 .toolVersion = "2.00"};
      ASSERT_TRUE(record::FinishBoard(database, row, error)) << error.toStdString();
    }
  }

  std::string Record() const { return (dir.Path() / "line.sqlite").string(); }

  Subprocess Report(const char* zone, const std::string& since) const {
    test::Environment environment = test::OwnEnvironment();
    environment["TZ"] = zone;
    return StartProgram({"--report", Record(), "--json", "--since", since}, environment);
  }
};

TEST_P(ReportSince, CountsFromThatTimeInTheMachinesZone) {
  const SinceCase& c = GetParam();
  Subprocess report = Report(c.zone, c.since);
  ASSERT_EQ(report.Wait(30s), 0) << report.Err();
  const auto lines = JsonLines(report.Out());
  ASSERT_EQ(lines.size(), 1u) << report.Out();
  // The report shows the moment in the machine's zone; it is the same moment.
  const QDateTime since =
      QDateTime::fromString(QString::fromStdString(test::Text(lines[0], "since")), Qt::ISODate);
  EXPECT_EQ(since.toUTC().toString(Qt::ISODate).toStdString(), c.sinceUtc);
  EXPECT_EQ(lines[0].value("boards").toInt(), c.boards);
}

INSTANTIATE_TEST_SUITE_P(
    Times, ReportSince,
    testing::Values(SinceCase{"DayInUtc", Utc, "2024-05-01", "2024-05-01T00:00:00Z", 4},
                    SinceCase{"DayWestOfUtc", NewYork, "2024-05-01", "2024-05-01T04:00:00Z", 3},
                    SinceCase{"DayEastOfUtc", Berlin, "2024-05-01", "2024-04-30T22:00:00Z", 5},
                    SinceCase{"TimeOfDayInUtc", Utc, "2024-05-01T08:00", "2024-05-01T08:00:00Z", 2},
                    SinceCase{"TimeOfDayEastOfUtc", Berlin, "2024-05-01T10:00", "2024-05-01T08:00:00Z", 2},
                    SinceCase{"TimeOfDayWestOfUtc", NewYork, "2024-05-01T03:45", "2024-05-01T07:45:00Z", 2},
                    SinceCase{"HalfHourZone", Kolkata, "2024-05-01T13:30", "2024-05-01T08:00:00Z", 2},
                    SinceCase{"SecondsKept", Utc, "2024-05-01T07:30:01", "2024-05-01T07:30:01Z", 2},
                    SinceCase{"UtcNamed", Berlin, "2024-05-01T08:00Z", "2024-05-01T08:00:00Z", 2},
                    SinceCase{"OffsetNamed", NewYork, "2024-05-01T13:30+05:30", "2024-05-01T08:00:00Z", 2}),
    [](const auto& testCase) { return testCase.param.name; });

class SinceRefused : public ProgramProcess, public testing::WithParamInterface<std::string> {};

TEST_P(SinceRefused, AsWrongUsageNamingTheText) {
  Subprocess report = StartProgram({"--report", "line.sqlite", "--since", GetParam()});
  EXPECT_EQ(report.Wait(30s), 64) << report.Err();
  EXPECT_EQ(report.Err(), "qvr-program: --since needs a date such as 2024-05-01 or 2024-05-01T08:00, got '" +
                              GetParam() + "'. Try 'qvr-program --help'.\n");
  EXPECT_EQ(report.Out(), "");
}

INSTANTIATE_TEST_SUITE_P(Texts, SinceRefused,
                         testing::Values("yesterday", "2024-02-30", "2024-05-01T25:00",
                                         "2024-05-01T08:00junk", "2024-05-01T", "01.05.2024", ""));

}  // namespace
}  // namespace qvr
