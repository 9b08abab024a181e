// qvr-download's command line: the file it opens with, --help and --version,
// which must answer on a machine without a display.
#include <gtest/gtest.h>

#include "common/Version.h"
#include "tests/support/Subprocess.h"
#include "ui/WindowCommandLine.h"

namespace qvr::test {
namespace {

using namespace std::chrono_literals;

constexpr auto ProgramTimeout = 10s;

struct CommandLineCase {
  QStringList arguments;  // after the program's name
  WindowCommandLine expected;
};

void ExpectParsedAs(const CommandLineCase& test) {
  SCOPED_TRACE(test.arguments.join(' ').toStdString());
  const WindowCommandLine line = ParseWindowCommandLine(QStringList{"qvr-download"} + test.arguments);
  EXPECT_EQ(line.showHelp, test.expected.showHelp);
  EXPECT_EQ(line.showVersion, test.expected.showVersion);
  EXPECT_EQ(line.file, test.expected.file);
  EXPECT_EQ(line.error, test.expected.error);
}

TEST(WindowCommandLine, TakesAtMostOneFileAndTheInformationOptions) {
  const CommandLineCase cases[] = {
      {{}, {}},
      {{"myprog.a20"}, {.file = "myprog.a20"}},
      {{"/home/me/dir with space/myprog.a20"}, {.file = "/home/me/dir with space/myprog.a20"}},
      {{"--", "-odd.a20"}, {.file = "-odd.a20"}},
      {{"--help"}, {.showHelp = true}},
      {{"-h"}, {.showHelp = true}},
      {{"--version"}, {.showVersion = true}},
      {{"a.a20", "b.a20"}, {.file = std::nullopt, .error = "unexpected argument 'b.a20'"}},
      {{"--bogus"}, {.error = "Unknown option 'bogus'."}},
      // Asking for help wins over what else is wrong.
      {{"--bogus", "--help"}, {.showHelp = true, .error = "Unknown option 'bogus'."}},
  };
  for (const CommandLineCase& test : cases) ExpectParsedAs(test);
}

// The machine as a package build or a shell over ssh has it: no screen at all.
Environment WithoutDisplay() {
  Environment environment = OwnEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.erase(name);
  return environment;
}

TEST(WindowCommandLine, HelpAndVersionNeedNoDisplay) {
  const std::optional<std::string> version =
      RunTool({QVR_DOWNLOAD_EXECUTABLE, "--version"}, WithoutDisplay(), ProgramTimeout);
  EXPECT_EQ(version, VersionLine("qvr-download"));

  const std::optional<std::string> help =
      RunTool({QVR_DOWNLOAD_EXECUTABLE, "--help"}, WithoutDisplay(), ProgramTimeout);
  ASSERT_TRUE(help);
  EXPECT_EQ(help->rfind("Usage: qvr-download [FILE]\n", 0), 0u) << *help;
  EXPECT_NE(help->find("  --version"), std::string::npos) << *help;
}

// The three programs name the project's version in one form.
TEST(WindowCommandLine, EveryProgramShowsTheProjectsVersion) {
  const std::pair<const char*, const char*> programs[] = {
      {QVR_DOWNLOAD_EXECUTABLE, "qvr-download"},
      {QVR_PROGRAM_EXECUTABLE, "qvr-program"},
      {QVR_SIM_EXECUTABLE, "qvr-sim"},
  };
  for (const auto& [path, name] : programs) {
    EXPECT_EQ(RunTool({path, "--version"}, WithoutDisplay(), ProgramTimeout), VersionLine(name));
  }
}

}  // namespace
}  // namespace qvr::test
