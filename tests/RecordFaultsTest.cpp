// The record when things go wrong under a run, with qvr-program as a
// process: receipts that can be kept nowhere (a spool on a full disk or
// under a file), a chart and a table on a full disk, a program whose name is
// not UTF-8, a record locked by another program (SQLite's BEGIN EXCLUSIVE,
// PostgreSQL's SELECT ... FOR UPDATE) and a stop signal during that wait,
// the SQLite file deleted under a station, a spooled receipt the record
// refuses, and a report that writes nothing.
#include <signal.h>

#include <QCryptographicHash>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>
#include <filesystem>
#include <fstream>
#include <thread>

#include "record/Boards.h"
#include "record/Connection.h"
#include "record/Schema.h"
#include "record/Spool.h"
#include "tests/support/ProgramProcess.h"
#include "tests/support/SRecords.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestRecord.h"

namespace qvr {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::DemoProgram;
using test::JsonLines;
using test::RecordKind;
using test::Subprocess;
using test::Text;

// A PostgreSQL target that no record can be reached at, so each receipt of a run must go to the
// spool or be lost.
constexpr char Unreachable[] = "postgresql://qvr@%2Fnonexistent/postgres";

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty string.
std::string Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Hex SHA-256 of the file's bytes, to compare with the program digest the record stores.
std::string Sha256(const fs::path& file) {
  return QCryptographicHash::hash(QByteArray::fromStdString(Bytes(file)), QCryptographicHash::Sha256)
      .toHex()
      .toStdString();
}

// Every file under `folder`, by its path.
std::vector<std::string> FilesUnder(const fs::path& folder) {
  // Only regular files are listed, so empty folders left behind do not count.
  std::vector<std::string> files;
  // The error code makes a missing or unreadable folder give an empty list instead of throwing,
  // and the loop stops at the first error.
  std::error_code error;
  for (auto entry = fs::recursive_directory_iterator(folder, error); !error && entry != fs::end(entry);
       entry.increment(error))
    if (entry->is_regular_file()) files.push_back(entry->path().string());
  // Sorted so that comparisons do not depend on the order the directory gives.
  std::sort(files.begin(), files.end());
  return files;
}

// A finished, successful board row; an empty id gets a fresh UUID, and the serial place is set
// only when there is a serial. For example, Board(sha, 1) gives a row with serial 1 at "7FF0,le32"
// that started 7 seconds before it finished.
record::BoardRow Board(const std::string& sha256, std::optional<qint64> serial, const QString& id = {}) {
  const QDateTime now = QDateTime::currentDateTimeUtc();
  return {.id = id.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : id,
          .serial = serial,
          .serialPlace = serial ? "7FF0,le32" : "",
          .station = "bench-1",
          .port = "/dev/ttyUSB0",
          .programFile = DemoProgram,
          .programSha256 = QString::fromStdString(sha256),
          .kernelSha256 = "9a1c",
          .startedAt = now.addSecs(-7),
          .finishedAt = now,
          .result = "ok",
          .exitStatus = 0,
          .phase = "end-record",
          .message = "Programming ok",
          .toolVersion = "2.00"};
}

// Fixture for the runs below: every path lives under the test's own folder `dir`, so each test
// starts with no record and no spool.
class RecordFaults : public test::ProgramProcess {
 protected:
  // SQLite record file, also used as the --record target.
  std::string Sqlite() const { return (dir.Path() / "line.sqlite").string(); }
  // Spool folder; it does not exist until something is written to it.
  std::string Spool() const { return (dir.Path() / "spool").string(); }

  // A record of `target` that holds `rows`, as runs before have left it.
  static void MakeRecord(const std::string& target, const std::vector<record::BoardRow>& rows) {
    // ParseTarget is dereferenced without a check, so the target given must parse.
    QString error;
    record::Connection connection(*record::ParseTarget(QString::fromStdString(target), error));
    ASSERT_TRUE(connection.Open(error)) << error.toStdString();
    QSqlDatabase database = connection.Database();
    for (const record::BoardRow& row : rows)
      ASSERT_TRUE(record::FinishBoard(database, row, error)) << error.toStdString();
  }

  // One board programmed on a device of its own; the program's exit status.
  std::optional<int> ProgramOnce(std::vector<std::string> arguments, const test::Environment& environment) {
    // A device that serves a single board; its port is passed to the program with -p and --yes
    // ahead of the caller's arguments.
    Subprocess device = StartDevice({"--once", "--quiet"});
    const std::string port = PortOf(device);
    EXPECT_FALSE(port.empty());
    arguments.insert(arguments.begin(), {"-p", port, "--yes"});
    Subprocess program = StartProgram(arguments, environment);
    const auto status = program.Wait(60s);
    // Both streams are kept so a failed expectation can print what the program said.
    last = program.Out() + program.Err();
    return status;
  }

  // Filled by ProgramOnce and used only as failure text and for message checks.
  std::string last;  // what the last program said
};

// The spool cannot keep a receipt: on a full disk, or under a file.
struct LostCase {
  // Used as the test's name suffix.
  const char* name;
  // True puts the spool on a full small disk; false puts it under a path whose parent is a regular
  // file.
  bool fullDisk;
};

// Parameterised over LostCase so both ways of losing the spool run the same body.
class LostReceipts : public RecordFaults, public testing::WithParamInterface<LostCase> {};

TEST_P(LostReceipts, AreSaidAsLostAndTheRunEndsWithItsStatus) {
  std::unique_ptr<test::SmallDisk> disk;
  fs::path spool = dir.Path() / "file" / "spool";
  if (GetParam().fullDisk) {
    if (const std::string missing = test::SmallDisk::Missing(); !missing.empty()) GTEST_SKIP() << missing;
    disk = std::make_unique<test::SmallDisk>();
    // On the full disk the spool folder is made before Fill, so it exists but has no room for a
    // receipt.
    spool = disk->Path() / "spool";
    fs::create_directories(spool);
    disk->Fill();
  } else {
    dir.Write("file", "not a folder");
  }
  // Two devices, so two boards are run and two receipts must be lost.
  Subprocess first = StartDevice({"--once", "--quiet"}, "first.bin");
  Subprocess second = StartDevice({"--once", "--quiet"}, "second.bin");
  const std::string firstPort = PortOf(first);
  const std::string secondPort = PortOf(second);
  ASSERT_FALSE(firstPort.empty() || secondPort.empty());
  Subprocess program = StartProgram({"-p", firstPort, "-p", secondPort, "--yes", "--record", Unreachable,
                                     "--spool", spool.string(), DemoProgram});
  // The record is unreachable and the spool unusable, yet the run still ends with a status of its
  // own instead of hanging or crashing.
  EXPECT_EQ(program.Wait(60s), 15) << program.Out() << program.Err();
  // One message for each of the two boards.
  EXPECT_EQ(test::Occurrences(program.Err(), "this board's receipt is lost; note its result by hand"), 2u)
      << program.Err();
  // No receipt may be claimed as kept.
  EXPECT_EQ(program.Err().find("The receipt is kept in"), std::string::npos) << program.Err();
  // A receipt that was partly written must not be left behind where it could later pass for a
  // whole one.
  EXPECT_EQ(FilesUnder(spool), std::vector<std::string>{}) << "no receipt cut short passes for one";
}

INSTANTIATE_TEST_SUITE_P(Spools, LostReceipts,
                         testing::Values(LostCase{"OnAFullDisk", true}, LostCase{"UnderAFile", false}),
                         [](const auto& c) { return std::string(c.param.name); });

TEST_F(RecordFaults, AChartOrATableThatDoesNotFitTheDiskIsNotWritten) {
  if (const std::string missing = test::SmallDisk::Missing(); !missing.empty()) GTEST_SKIP() << missing;
  // The record is made before the disk is filled, so only the report output has no room.
  MakeRecord(Sqlite(), {Board("592f", 1)});
  const test::SmallDisk disk;
  disk.Fill();
  // The same check runs for the SVG chart and then the CSV table.
  for (const auto& [option, what, name] :
       {std::tuple{"--report-svg", "chart", "line.svg"}, std::tuple{"--report-csv", "table", "line.csv"}}) {
    const std::string file = (disk.Path() / name).string();
    Subprocess report = StartProgram({"--report", Sqlite(), option, file});
    // Each report must fail with status 2 and name the file and the ENOSPC reason.
    EXPECT_EQ(report.Wait(30s), 2) << report.Err();
    EXPECT_NE(
        report.Err().find(std::string("Cannot write the ") + what + " " + file + ": No space left on device"),
        std::string::npos)
        << report.Err();
    // A report that cannot be written must not leave a partial file behind.
    EXPECT_FALSE(fs::exists(file)) << file;
  }
}

// The digest is of the file that was loaded, whatever its name's bytes; two
// programs each have a series of their own.
TEST_F(RecordFaults, AProgramWhoseNameIsNotUtf8HasItsDigestAndASeriesOfItsOwn) {
  // Byte 0xE9 on its own is not valid UTF-8, so the name cannot pass through a UTF-8 conversion
  // unchanged.
  const std::string first = "caf\xe9.a20";  // Latin-1
  const std::string demo = Bytes(dir.Path() / DemoProgram);
  dir.Write(first, demo);
  const std::string second = "caf\xe9-2.a20";
  // The second program drops the demo's first line and puts an S-record with data "rev 2" in its
  // place, so its digest differs from the first.
  dir.Write(second, test::SRecord(0, 0, {'r', 'e', 'v', ' ', '2'}) + demo.substr(demo.find('\n') + 1));
  for (const std::string& file : {first, second}) {
    // --serial makes each run take a number from its program's series, and "--" keeps the odd file
    // name from being read as an option.
    EXPECT_EQ(
        ProgramOnce({"--serial", "7FF0,le32", "--record", Sqlite(), "--", file}, test::OwnEnvironment()), 0)
        << last;
  }
  QString error;
  record::Connection connection(*record::ParseTarget(QString::fromStdString(Sqlite()), error));
  ASSERT_TRUE(connection.Open(error)) << error.toStdString();
  QSqlQuery rows(connection.Database());
  // Ordered by start time, so rows come in the order the two runs happened.
  ASSERT_TRUE(rows.exec("SELECT program_sha256, serial FROM boards ORDER BY started_at"));
  std::vector<std::pair<std::string, qint64>> boards;
  while (rows.next()) boards.emplace_back(rows.value(0).toString().toStdString(), rows.value(1).toLongLong());
  // Each digest matches the bytes on disk, and each program got serial 1 because each digest has a
  // series of its own.
  EXPECT_EQ(boards, (std::vector<std::pair<std::string, qint64>>{{Sha256(dir.Path() / first), 1},
                                                                 {Sha256(dir.Path() / second), 1}}));
}

// Another program holds the program's series: SQLite's whole file, or
// PostgreSQL's row of the series.
class LockedRecord : public RecordFaults, public testing::WithParamInterface<RecordKind> {
 protected:
  // The lock is taken here and kept in `holder` for the whole test, so every run in the test meets
  // it.
  void SetUp() override {
    RecordFaults::SetUp();
    // Skips when this kind of database is not available; GTEST_SKIP only leaves SetUp, and the
    // test body is then not run.
    if (const std::string missing = test::TestRecord::Missing(GetParam()); !missing.empty())
      GTEST_SKIP() << missing;
    record = std::make_unique<test::TestRecord>(GetParam());
    QString error;
    holder =
        std::make_unique<record::Connection>(*record::ParseTarget(QString::fromStdString(Target()), error));
    ASSERT_TRUE(holder->Open(error)) << error.toStdString();
    QSqlQuery hold(holder->Database());
    const QString sha256 = QString::fromStdString(Sha256(dir.Path() / DemoProgram));
    // The series row must exist before it can be locked; next_serial 1 is what a fresh series
    // would hold.
    ASSERT_TRUE(
        hold.exec("INSERT INTO serial_series (program_sha256, next_serial) VALUES ('" + sha256 + "', 1)"));
    if (GetParam() == RecordKind::SQLite) {
      // BEGIN EXCLUSIVE takes the whole SQLite file, so any write by the run has to wait.
      ASSERT_TRUE(hold.exec("BEGIN EXCLUSIVE"));
    } else {
      ASSERT_TRUE(hold.exec("BEGIN"));
      // FOR UPDATE inside an open transaction locks only this program's series row until `holder`
      // ends the transaction.
      ASSERT_TRUE(hold.exec("SELECT next_serial FROM serial_series WHERE program_sha256 = '" + sha256 +
                            "' FOR UPDATE"));
    }
  }

  std::string Target() const { return record->Target(); }

  // Until the run waits for the lock it is held out by: on SQLite a run
  // waits for the file as soon as it takes a number; on PostgreSQL the
  // server shows the waiting statement as an ungranted lock.
  bool RunWaitsForTheLock() const {
    // On SQLite no server view of waiters exists, so the caller relies on the earlier output wait
    // alone.
    if (GetParam() == RecordKind::SQLite) return true;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    // Polls every 20 ms for up to 30 s; pg_locks counts ungranted locks across the whole server,
    // not only the run's.
    for (QSqlQuery waiting(holder->Database()); std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for(20ms)) {
      if (waiting.exec("SELECT count(*) FROM pg_locks WHERE NOT granted") && waiting.next() &&
          waiting.value(0).toInt() > 0)
        return true;
    }
    return false;
  }

  // A run that takes a serial number, which is the step that meets the held lock.
  Subprocess Program(const std::string& port) const {
    return StartProgram(
        {"-p", port, "--yes", "--serial", "7FF0,le32", "--record", Target(), "--spool", Spool(), DemoProgram},
        record->WithPassword());
  }

  // Made in SetUp only when the database kind is available.
  std::unique_ptr<test::TestRecord> record;
  // The connection whose open transaction holds the lock.
  std::unique_ptr<record::Connection> holder;
};

TEST_P(LockedRecord, FailsWithinItsBoundAndSaysWhoHoldsIt) {
  Subprocess device = StartDevice({"--once", "--quiet"});
  const std::string port = PortOf(device);
  ASSERT_FALSE(port.empty());
  Subprocess program = Program(port);
  // With the lock never released, the run must give up with status 16 inside the 30 s the test
  // waits.
  EXPECT_EQ(program.Wait(30s), 16) << program.Out() << program.Err();
  EXPECT_NE(program.Err().find("it is locked by another program ("), std::string::npos) << program.Err();
}

TEST_P(LockedRecord, AStopSignalDuringTheWaitEndsTheRunWithItsOwnStatus) {
  Subprocess device = StartDevice({"--once", "--quiet"});
  const std::string port = PortOf(device);
  ASSERT_FALSE(port.empty());
  Subprocess program = Program(port);
  // Output from the run proves it has reached the board before the lock wait is checked.
  ASSERT_TRUE(program.WaitForOutput("Reset QVR", 30s)) << program.Out() << program.Err();
  ASSERT_TRUE(RunWaitsForTheLock()) << program.Out() << program.Err();
  const bool sqlite = GetParam() == RecordKind::SQLite;
  // Status 143 is 128 plus SIGTERM's number 15, and 130 is 128 plus SIGINT's number 2.
  program.Signal(sqlite ? SIGTERM : SIGINT);
  EXPECT_EQ(program.Wait(30s), sqlite ? 143 : 130) << program.Out() << program.Err();
  // Only on PostgreSQL is the waiting statement cancelled and the stop explained.
  if (!sqlite) {
    EXPECT_NE(program.Err().find("the run was stopped while it waited for the record"), std::string::npos)
        << "the statement is cancelled, not left to its time-out: " << program.Err();
  }
}

// Instances are named by the database kind.
INSTANTIATE_TEST_SUITE_P(Databases, LockedRecord, testing::Values(RecordKind::SQLite, RecordKind::PostgreSQL),
                         [](const auto& kind) { return test::KindName(kind.param); });

// The record deleted while a station runs: it takes no number from the new
// file that the old one's name would lead to.
TEST_F(RecordFaults, ARecordDeletedUnderAStationStopsIt) {
  // A device that offers three boards, so a station run would go on after the record is gone.
  Subprocess device = StartDevice({"--boards", "3", "--take-out", "1000", "--quiet"});
  const std::string port = PortOf(device);
  ASSERT_FALSE(port.empty());
  Subprocess station = StartProgram({"-p", port, "--yes", "--repeat", "--count", "3", "--json", "--serial",
                                     "7FF0,le32", "--record", Sqlite(), "--spool", Spool(), DemoProgram});
  // After the first result the record exists; deleting it and its WAL and SHM side files at that
  // point makes a later board meet the gap.
  ASSERT_TRUE(station.WaitForOutput("\"event\":\"result\"", 60s)) << station.Out() << station.Err();
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(Sqlite() + suffix);
  // The station as a whole ends with status 14.
  EXPECT_EQ(station.Wait(60s), 14) << station.Out() << station.Err();
  int programmed = 0;
  for (const QJsonObject& line : JsonLines(station.Out())) {
    if (Text(line, "event") == "result" && line.value("exit").toInt() == 0) ++programmed;
    // A result with exit 17 must name the record file and say it went away.
    if (Text(line, "event") == "result" && line.value("exit").toInt() == 17) {
      EXPECT_NE(Text(line, "detail")
                    .find("The record " + Sqlite() + " was deleted or moved away while the run went on"),
                std::string::npos)
          << Text(line, "detail");
    }
  }
  EXPECT_GE(programmed, 1);
  // At least one board was done before the deletion, and the third board must never be programmed.
  EXPECT_LE(programmed, 2) << "no board after the record was found gone";
  EXPECT_NE(station.Out().find("\"exit\":17"), std::string::npos) << station.Out();
  // The station must not create a fresh empty SQLite file under the old name.
  EXPECT_FALSE(fs::exists(Sqlite())) << "no new record in the old one's place";
}

// A spooled receipt whose number another programmed board holds: it is put
// apart and named, and the receipts after it go in.
TEST_F(RecordFaults, ASpooledReceiptTheRecordRefusesIsPutApartAndTheRestGoIn) {
  const std::string sha256 = Sha256(dir.Path() / DemoProgram);
  // The record already holds serial 1 for the demo program.
  MakeRecord(Sqlite(), {Board(sha256, 1)});
  QString error;
  const record::Target target = *record::ParseTarget(QString::fromStdString(Sqlite()), error);
  const record::Spool spool(QString::fromStdString(Spool()), target);
  // The ids sort a, b, c, and b-conflict reuses serial 1, so the refused receipt lies between two
  // good ones.
  for (const auto& [id, serial] :
       {std::pair{"a-first", 5}, std::pair{"b-conflict", 1}, std::pair{"c-last", 6}})
    ASSERT_TRUE(spool.Put(Board(sha256, serial, id), error)) << error.toStdString();
  // No --serial here, so the run's own board adds a row with no serial.
  EXPECT_EQ(
      ProgramOnce({"--json", "--record", Sqlite(), "--spool", Spool(), DemoProgram}, test::OwnEnvironment()),
      0)
      << last;
  const std::string rejected = spool.Folder().toStdString() + "/rejected/b-conflict.json";
  // Two of the three receipts go in.
  EXPECT_NE(last.find("Wrote 2 spooled receipts from " + spool.Folder().toStdString()), std::string::npos)
      << last;
  EXPECT_NE(last.find("The record refuses the spooled receipt " + rejected + ": "), std::string::npos)
      << last;
  EXPECT_TRUE(fs::exists(rejected));
  // Only the refused receipt is left in the spool; the written ones are gone.
  EXPECT_EQ(FilesUnder(spool.Folder().toStdString()), std::vector<std::string>{rejected});
  record::Connection connection(target);
  ASSERT_TRUE(connection.Open(error)) << error.toStdString();
  QSqlQuery serials(connection.Database());
  // Rows without a serial, such as this run's own board, are left out.
  ASSERT_TRUE(serials.exec("SELECT serial FROM boards WHERE serial IS NOT NULL ORDER BY serial"));
  std::vector<qint64> numbers;
  while (serials.next()) numbers.push_back(serials.value(0).toLongLong());
  // Serial 1 comes from MakeRecord and 5 and 6 from the spool; the conflicting receipt added
  // nothing.
  EXPECT_EQ(numbers, (std::vector<qint64>{1, 5, 6}));
}

// A report reads: a database without the record's tables is left as it was.
TEST_F(RecordFaults, AReportWritesNothingAndADatabaseWithoutTheRecordsTablesIsNoRecord) {
  // A zero-byte SQLite file, which is a valid empty database with no tables.
  dir.Write("empty.sqlite", "");
  {
    // A named connection keeps it apart from the default one, and the inner scope lets the handle
    // go before removeDatabase, as Qt expects.
    QSqlDatabase notes = QSqlDatabase::addDatabase("QSQLITE", "notes");
    notes.setDatabaseName(QString::fromStdString((dir.Path() / "notes.sqlite").string()));
    ASSERT_TRUE(notes.open());
    ASSERT_TRUE(QSqlQuery(notes).exec("CREATE TABLE notes (text TEXT)"));
    notes.close();
  }
  QSqlDatabase::removeDatabase("notes");
  for (const char* name : {"empty.sqlite", "notes.sqlite"}) {
    const fs::path file = dir.Path() / name;
    // The bytes and the whole folder listing are taken before the report, so a journal or a new
    // table made by the report would show.
    const std::string before = Bytes(file);
    const std::vector<std::string> files = FilesUnder(dir.Path());
    Subprocess report = StartProgram({"--report", file.string()});
    // Both files are refused with status 17 as not being a record.
    EXPECT_EQ(report.Wait(30s), 17) << report.Out() << report.Err();
    EXPECT_NE(report.Err().find("Cannot report on " + file.string() + ": it is not a record"),
              std::string::npos)
        << report.Err();
    EXPECT_EQ(Bytes(file), before) << name;
    EXPECT_EQ(FilesUnder(dir.Path()), files) << name;
  }
}

TEST_F(RecordFaults, ARecordOnReadOnlyMediaIsReported) {
  if (const std::string missing = test::SmallDisk::Missing(); !missing.empty()) GTEST_SKIP() << missing;
  const test::SmallDisk disk;
  const std::string target = (disk.Path() / "line.sqlite").string();
  // Two boards with serials 1 and 2, written before the disk turns read-only.
  MakeRecord(target, {Board("592f", 1), Board("592f", 2)});
  disk.MakeReadOnly();
  Subprocess report = StartProgram({"--report", target});
  // A report only reads, so it must succeed on media it cannot write.
  EXPECT_EQ(report.Wait(30s), 0) << report.Err();
  EXPECT_NE(report.Out().find("2 boards: 2 programmed"), std::string::npos) << report.Out();
}

TEST_F(RecordFaults, AReportOnAnEmptyServerDatabaseMakesNoTables) {
  if (const std::string missing = test::TestRecord::Missing(RecordKind::PostgreSQL); !missing.empty())
    GTEST_SKIP() << missing;
  // A fresh server database with none of the record's tables.
  const test::TestRecord server(RecordKind::PostgreSQL);
  Subprocess report = StartProgram({"--report", server.Target()}, server.WithPassword());
  EXPECT_EQ(report.Wait(30s), 17) << report.Err();
  EXPECT_NE(report.Err().find(": it is not a record"), std::string::npos) << report.Err();
  QString error;
  // Opened read-only so this check cannot itself create the tables it looks for.
  record::Connection reading(*record::ParseTarget(QString::fromStdString(server.Target()), error),
                             record::Access::ReadOnly);
  ASSERT_TRUE(reading.Open(error)) << error.toStdString();
  // The schema check still fails after the report, so the report made no tables.
  EXPECT_FALSE(record::CheckSchema(reading.Database(), error));
  EXPECT_NE(error.indexOf("it is not a record"), -1) << error.toStdString();
}

}  // namespace
}  // namespace qvr
