// qvr-station's command line: the job it opens, --start, and --help and
// --version, which answer on a machine without a display.
#include <gtest/gtest.h>

#include "common/Version.h"
#include "station/StationCommandLine.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TempDir.h"

namespace qvr::station {
namespace {

using namespace std::chrono_literals;

// Each case pairs an argument list with the whole StationCommandLine expected from it; fields left
// out of a designated initializer keep their defaults, so `{}` expects no job, no flags and no
// error.
struct CommandLineCase {
  QStringList arguments;  // after the program's name
  StationCommandLine expected;
};

TEST(StationCommandLine, TakesAJobAndStart) {
  // The parse keeps what it could read even beside an error: "--start" alone still sets start, and
  // "--operator" without --start keeps both job and name. "--" ends the options, so "-odd.qvrjob"
  // is taken as the job.
  const CommandLineCase cases[] = {
      {{}, {}},
      {{"door.qvrjob"}, {.job = "door.qvrjob"}},
      {{"--start", "/srv/bench/door.qvrjob"}, {.start = true, .job = "/srv/bench/door.qvrjob"}},
      {{"/srv/bench/door.qvrjob", "--start"}, {.start = true, .job = "/srv/bench/door.qvrjob"}},
      {{"--", "-odd.qvrjob"}, {.job = "-odd.qvrjob"}},
      {{"--start"}, {.start = true, .error = "--start needs a JOB"}},
      {{"--help"}, {.showHelp = true}},
      {{"--version"}, {.showVersion = true}},
      {{"a.qvrjob", "b.qvrjob"}, {.error = "unexpected argument 'b.qvrjob'"}},
      {{"--bogus"}, {.error = "Unknown option 'bogus'."}},
      {{"--start", "--operator", "Ana Lima", "door.qvrjob"},
       {.start = true, .job = "door.qvrjob", .operatorName = "Ana Lima"}},
      {{"--operator", "Ana Lima", "door.qvrjob"},
       {.job = "door.qvrjob",
        .operatorName = "Ana Lima",
        .error = "--operator goes with --start: Start asks who runs the line"}},
      {{"--start", "--operator=", "door.qvrjob"},
       {.start = true, .job = "door.qvrjob", .error = "--operator needs a name, got ''"}},
  };
  for (const CommandLineCase& test : cases) {
    // One test runs every case, so the trace labels any failure below with that case's arguments
    // joined by spaces.
    SCOPED_TRACE(test.arguments.join(' ').toStdString());
    // The cases leave the program's name out; it is prepended here so the parser sees a full argv
    // with the name first.
    const StationCommandLine line = ParseStationCommandLine(QStringList{"qvr-station"} + test.arguments);
    // Each field is compared on its own, so a failure names the exact field that differs.
    EXPECT_EQ(line.showHelp, test.expected.showHelp);
    EXPECT_EQ(line.showVersion, test.expected.showVersion);
    EXPECT_EQ(line.start, test.expected.start);
    EXPECT_EQ(line.job, test.expected.job);
    EXPECT_EQ(line.operatorName, test.expected.operatorName);
    EXPECT_EQ(line.error, test.expected.error);
  }
}

// The machine as a package build or a shell over ssh has it: no screen at all.
test::Environment WithoutDisplay() {
  test::Environment environment = test::OwnEnvironment();
  // With these three variables gone, no display can be found and no platform is forced.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.erase(name);
  return environment;
}

TEST(StationCommandLine, HelpAndVersionNeedNoDisplay) {
  // --version must print exactly the shared version line for "qvr-station" within 10 s.
  EXPECT_EQ(test::RunTool({QVR_STATION_EXECUTABLE, "--version"}, WithoutDisplay(), 10s),
            VersionLine("qvr-station"));
  const auto help = test::RunTool({QVR_STATION_EXECUTABLE, "--help"}, WithoutDisplay(), 10s);
  // The checks below dereference help, so an empty result stops the test here.
  ASSERT_TRUE(help);
  EXPECT_TRUE(help->starts_with("Usage: qvr-station [--start] [JOB]\n")) << *help;
  EXPECT_NE(help->find("  --start"), std::string::npos) << *help;
}

TEST(StationCommandLine, WrongUsageIsStatus64AndOneLine) {
  const test::TempDir runtime;
  test::Environment offscreen = WithoutDisplay();
  // Here the platform is set to offscreen rather than left out, and XDG_RUNTIME_DIR points at a
  // folder that lives only as long as the test.
  offscreen["QT_QPA_PLATFORM"] = "offscreen";
  offscreen["XDG_RUNTIME_DIR"] = runtime.Path().string();
  test::Subprocess station({QVR_STATION_EXECUTABLE, "--start"}, {.environment = offscreen});
  // Wrong usage ends with status 64, and stderr holds the message prefixed with the program's
  // name, then a pointer to --help.
  EXPECT_EQ(station.Wait(10s), 64);
  EXPECT_EQ(station.Err(), "qvr-station: --start needs a JOB\nTry 'qvr-station --help'.\n");
}

}  // namespace
}  // namespace qvr::station
