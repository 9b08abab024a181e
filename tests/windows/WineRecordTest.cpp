// qvr-program.exe's record under wine: each board's serial number from an
// SQLite file or from a PostgreSQL server on 127.0.0.1 (the password from
// PGPASSWORD or Windows' password file), written into the device and kept in
// the board's row; a URL that asks for TLS refused at once, as this build's
// libpq has none; receipts spooled where Windows keeps a user's data.
#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QVariant>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "record/Connection.h"
#include "tests/support/PostgresServer.h"
#include "tests/support/Ser2net.h"
#include "tests/support/TempDir.h"
#include "tests/windows/Wine.h"

namespace qvr::test {
namespace {

using namespace std::chrono_literals;

constexpr char Demo[] = "demo-program.a20";
constexpr char Kernel[] = "Velkor.a20";
constexpr auto RunTimeout = 60s;
constexpr char Station[] = "wine-bench";

// One row of `boards`, as far as a test looks at it.
struct Row {
  qint64 serial;
  std::string result;
  std::string port;
  std::string station;

  bool operator==(const Row&) const = default;
};

void PrintTo(const Row& row, std::ostream* out) {
  *out << row.serial << " " << row.result << " " << row.port << " " << row.station;
}

std::vector<Row> Rows(const std::string& targetText) {
  QString error;
  const auto target = record::ParseTarget(QString::fromStdString(targetText), error);
  if (!target) ADD_FAILURE() << error.toStdString();
  if (!target) return {};
  record::Connection connection(*target);
  if (!connection.Open(error)) ADD_FAILURE() << error.toStdString();
  QSqlQuery query(connection.Database());
  EXPECT_TRUE(query.exec("SELECT serial, result, port, station FROM boards ORDER BY serial"));
  std::vector<Row> rows;
  while (query.next())
    rows.push_back({query.value(0).toLongLong(), query.value(1).toString().toStdString(),
                    query.value(2).toString().toStdString(), query.value(3).toString().toStdString()});
  return rows;
}

struct ProgramRun {
  std::optional<int> status;
  std::string out;
  std::string err;
};

class WineRecord : public testing::Test {
 protected:
  void SetUp() override {
    if (const auto missing = Wine::Missing()) GTEST_SKIP() << *missing;
    for (const char* file : {Demo, Kernel})
      std::filesystem::copy_file(std::filesystem::path(QVR_EXAMPLES) / file, dir.Path() / file);
    Wine::Prefix();
  }

  Environment WineEnvironment() const { return Wine::Prefix().Env(); }

  // qvr-program.exe on COM1, named in lower case as Windows lets a user name
  // it, with `arguments` and the demo program.
  ProgramRun Program(const std::vector<std::string>& arguments, const Environment& environment) const {
    std::vector<std::string> all{"--port", "com1", "--yes", "--station", Station};
    all.insert(all.end(), arguments.begin(), arguments.end());
    all.push_back(Demo);
    Subprocess program(Wine::Command(QVR_WINDOWS_PROGRAM, all),
                       {.directory = dir.Path(), .environment = environment});
    ProgramRun run{.status = program.Wait(RunTimeout), .out = program.Out(), .err = program.Err()};
    std::erase(run.out, '\r');
    std::erase(run.err, '\r');
    return run;
  }

  // One board: a fresh device on COM1 programmed with `arguments`; the
  // device's verdict on the session, and what it holds in `image`.
  ProgramRun ProgramBoard(const std::vector<std::string>& arguments, const Environment& environment,
                          const std::filesystem::path& image) const {
    Subprocess device(
        {QVR_SIM, "--once", "--quiet", "--link", Wine::ComLink(), "--image-out", image.string()},
        {.directory = dir.Path(), .forwardErrors = true});
    EXPECT_TRUE(device.ReadLine(10s).starts_with("qvr-sim: device on "));
    ProgramRun run = Program(arguments, environment);
    EXPECT_EQ(device.Wait(10s), 0) << "the device saw a whole, valid session";
    return run;
  }

  TempDir dir;
};

enum class Database { SQLite, PostgresPasswordInEnvironment, PostgresPasswordFile };

class EveryBoard : public WineRecord, public testing::WithParamInterface<Database> {
 protected:
  void TearDown() override {
    if (!passwordFile_.empty()) std::filesystem::remove(passwordFile_);
  }

  // libpq on Windows reads %APPDATA%\postgresql\pgpass.conf, with no demand on its mode.
  void WritePasswordFile() {
    passwordFile_ = Wine::UserFolder() / "AppData/Roaming/postgresql/pgpass.conf";
    std::filesystem::create_directories(passwordFile_.parent_path());
    std::ofstream(passwordFile_) << "127.0.0.1:*:*:" << PostgresServer::User << ":"
                                 << PostgresServer::Password << "\r\n";
  }

  std::filesystem::path passwordFile_;
};

TEST_P(EveryBoard, HoldsItsNumberAndTheRecordItsRow) {
  std::unique_ptr<PostgresServer> server;
  std::string target = (dir.Path() / "rec.db").string();
  std::string given = "rec.db";  // as the technician names it, from the current folder
  Environment environment = WineEnvironment();
  if (GetParam() != Database::SQLite) {
    if (const std::string missing = PostgresServer::Missing(); !missing.empty()) GTEST_SKIP() << missing;
    server = std::make_unique<PostgresServer>(false, PostgresServer::Listen::Loopback);
    target = given = server->Url();
    ::setenv("PGPASSWORD", PostgresServer::Password, 1);
    if (GetParam() == Database::PostgresPasswordInEnvironment) {
      environment["PGPASSWORD"] = PostgresServer::Password;
    } else {
      environment.erase("PGPASSWORD");
      WritePasswordFile();
    }
  }
  for (const std::uint32_t serial : {1U, 2U}) {
    const auto image = dir.Path() / ("board-" + std::to_string(serial) + ".image");
    const ProgramRun run = ProgramBoard({"--serial", "7FF0,le32", "--record", given}, environment, image);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("Programming ok"), std::string::npos) << run.out;
    EXPECT_EQ(HeldSerial(image), serial) << "board " << serial;
  }
  EXPECT_EQ(Rows(target), (std::vector<Row>{{1, "ok", "COM1", Station}, {2, "ok", "COM1", Station}}));
}

INSTANTIATE_TEST_SUITE_P(Databases, EveryBoard,
                         testing::Values(Database::SQLite, Database::PostgresPasswordInEnvironment,
                                         Database::PostgresPasswordFile),
                         [](const auto& database) {
                           switch (database.param) {
                             case Database::SQLite:
                               return std::string("SQLite");
                             case Database::PostgresPasswordInEnvironment:
                               return std::string("PostgresPgpassword");
                             case Database::PostgresPasswordFile:
                               return std::string("PostgresPgpassConf");
                           }
                           return std::string();
                         });

struct TlsCase {
  const char* label;
  const char* query;      // after the URL's database
  const char* pgsslmode;  // the environment's; empty: none
  const char* setting;    // as the refusal names it
};

void PrintTo(const TlsCase& c, std::ostream* out) { *out << c.label; }

class TlsRequest : public WineRecord, public testing::WithParamInterface<TlsCase> {};

// No device and no server is needed: the URL is refused before either is reached.
TEST_P(TlsRequest, IsRefusedAtOnceAndNothingIsSentInTheClear) {
  const RefusingLoopbackPort nowhere;
  const std::string url =
      "postgresql://qvr@127.0.0.1:" + std::to_string(nowhere.Port()) + "/line" + GetParam().query;
  Environment environment = WineEnvironment();
  if (*GetParam().pgsslmode) environment["PGSSLMODE"] = GetParam().pgsslmode;
  const ProgramRun run = Program({"--record", url}, environment);
  EXPECT_EQ(run.status, 64) << run.err;
  const std::string refusal = std::string("qvr-program: --record: ") + GetParam().setting +
                              " asks for TLS, which this build's PostgreSQL client does not have";
  EXPECT_EQ(run.err.find(refusal), 0u) << run.err;
  EXPECT_NE(run.err.find("reach the server through a tunnel that encrypts"), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Modes, TlsRequest,
    testing::Values(TlsCase{"Require", "?sslmode=require", "", "sslmode=require"},
                    TlsCase{"VerifyCa", "?connect_timeout=2&sslmode=verify-ca", "", "sslmode=verify-ca"},
                    TlsCase{"VerifyFullFromPgsslmode", "", "verify-full", "PGSSLMODE=verify-full"}),
    [](const auto& c) { return std::string(c.param.label); });

// A record that cannot be reached keeps the receipt in %LOCALAPPDATA%, as
// Windows programs keep a user's data, and says where in Windows' words.
TEST_F(WineRecord, KeepsTheReceiptInTheSpoolUnderLocalAppData) {
  const RefusingLoopbackPort nowhere;
  const std::string url = "postgresql://qvr@127.0.0.1:" + std::to_string(nowhere.Port()) + "/line";
  const std::filesystem::path spool = Wine::UserFolder() / "AppData/Local/qvr-download/spool";
  std::filesystem::remove_all(spool);
  const ProgramRun run = ProgramBoard({"--record", url}, WineEnvironment(), dir.Path() / "board.image");
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string user = Wine::UserFolder().filename().string();
  const std::string kept =
      "The receipts are kept in C:\\users\\" + user + "\\AppData\\Local\\qvr-download\\spool\\";
  EXPECT_NE(run.err.find(kept), std::string::npos) << run.err;
  std::size_t receipts = 0;
  std::error_code error;
  for (const auto& file : std::filesystem::recursive_directory_iterator(spool, error))
    receipts += file.path().extension() == ".json";
  EXPECT_EQ(receipts, 1u) << "in " << spool;
  std::filesystem::remove_all(spool);
}

}  // namespace
}  // namespace qvr::test
