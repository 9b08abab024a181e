// The real qvr-download on a virtual X screen, driven as a user would:
// "Load file", typing the name into the file dialog, "Program", and Return on
// each message box, against qvr-sim on a pseudo-terminal.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <iterator>

#include "images/LoadHexFile.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TempDir.h"
#include "ui/tests/Examples.h"
#include "ui/tests/VirtualDesktop.h"

namespace qvr::test {
namespace {

using namespace std::chrono_literals;

constexpr auto WindowTimeout = 20s;
// The download itself, slowed down by the device's reply delay.
constexpr auto DownloadTimeout = 60s;

const QString MainWindow = "^QVR Download v 2\\.00$";
const QString AnyMessageBox = "^(QVR Info|QVR Error|QVR error|COM Error|File error)$";

// Centres of the window's buttons, in its client area.
const QPoint LoadFile(45, 36);
const QPoint Program(45, 84);
const QPoint CloseButton(133, 84);

std::vector<std::uint8_t> FileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Presses Return on the file dialog until it closes: the first press may only
// close the name completion's list.
bool AcceptFileDialog(const VirtualDesktop& desktop, const QString& dialog) {
  for (int press = 0; press < 3; ++press) {
    desktop.Key("Return");
    if (desktop.WaitUntilGone(dialog, 2s)) return true;
  }
  return false;
}

// Dismisses the message box `box` with Return; the box's title.
std::string Dismiss(const VirtualDesktop& desktop, const QString& box) {
  const std::string title = desktop.Title(box);
  desktop.Focus(box);
  desktop.Key("Return");
  EXPECT_TRUE(desktop.WaitUntilGone(box, WindowTimeout)) << title;
  return title;
}

TEST(Desktop, LoadFileAndProgramThroughTheRealWindow) {
  const std::vector<std::string> missing = MissingTools({"Xvfb", "xdotool"});
  if (!missing.empty())
    GTEST_SKIP() << "needs " << testing::PrintToString(missing) << " (scripts/install-deps)";
  ASSERT_TRUE(MissingTools({"import"}).empty()) << "screenshots need ImageMagick (scripts/install-deps)";

  TempDir dir;
  CopyExample(KernelFileName, dir.Path());
  const std::filesystem::path demo = CopyExample("demo-program.a20", dir.Path());
  const std::filesystem::path received = dir.Path() / "received.bin";
  const std::string link = (dir.Path() / "ttyQVR").string();

  VirtualDesktop desktop;
  Subprocess sim({QVR_SIM_EXECUTABLE, "--link", link, "--once", "--quiet", "--reply-delay", "2",
                  "--image-out", received.string()},
                 {.forwardErrors = true});
  ASSERT_EQ(sim.ReadLine(WindowTimeout).rfind("qvr-sim: device on ", 0), 0u);
  Environment environment = desktop.Environment();
  environment["QVR_COM1"] = link;
  // Where the window remembers where its ports point.
  environment["XDG_CONFIG_HOME"] = (dir.Path() / "config").string();
  // Where the programs are built with sanitizers, these judge the tool's own
  // code only: the X keyboard library hands strndup unterminated names, and
  // the message bus library keeps a buffer to the end.
  environment["ASAN_OPTIONS"] += ":strict_string_checks=0";
  environment["LSAN_OPTIONS"] += std::string(":suppressions=") + QVR_LEAK_SUPPRESSIONS;
  Subprocess window({QVR_DOWNLOAD_EXECUTABLE},
                    {.directory = dir.Path(), .environment = environment, .forwardErrors = true});

  const auto form = desktop.WaitForWindow(MainWindow, WindowTimeout);
  ASSERT_TRUE(form) << "the window did not appear";
  desktop.Click(*form, LoadFile);
  const auto open = desktop.WaitForWindow("^Open$", WindowTimeout);
  ASSERT_TRUE(open) << "the file dialog did not appear";
  desktop.Focus(*open);
  desktop.Type("demo-program.a20");
  ASSERT_TRUE(AcceptFileDialog(desktop, *open));

  desktop.Click(*form, Program);
  const auto reset = desktop.WaitForWindow(AnyMessageBox, WindowTimeout);
  ASSERT_TRUE(reset) << "no message after \"Program\"";
  ASSERT_EQ(Dismiss(desktop, *reset), "QVR Info");
  // While the device is programmed: these must come to nothing, then or later.
  desktop.Click(*form, LoadFile);
  desktop.Key("space");

  const auto result = desktop.WaitForWindow(AnyMessageBox, DownloadTimeout, *reset);
  ASSERT_TRUE(result) << "the download did not end";
  EXPECT_EQ(Dismiss(desktop, *result), "QVR Info");
  EXPECT_EQ(sim.Wait(WindowTimeout), 0) << "the device saw a whole, valid session";
  EXPECT_FALSE(desktop.WaitForWindow("^Open$|" + AnyMessageBox, 1s)) << "input made while busy was acted on";

  const std::string screenshot = QVR_SCREENSHOT;
  EXPECT_TRUE(desktop.Screenshot(*form, screenshot));
  std::cout << "window after the download: " << screenshot << '\n';

  Image expected;
  ASSERT_EQ(LoadHexFile(demo.string(), expected, 0), LoadResult::Loaded);
  EXPECT_EQ(FileBytes(received), std::vector<std::uint8_t>(expected.begin(), expected.end()));

  desktop.Click(*form, CloseButton);
  EXPECT_EQ(window.Wait(WindowTimeout), 0) << "\"Close\" ends the program";
}

// As a file manager opens a program file with the tool.
TEST(Desktop, FileOnTheCommandLineIsLoadedAtStart) {
  const std::vector<std::string> missing = MissingTools({"Xvfb", "xdotool"});
  if (!missing.empty())
    GTEST_SKIP() << "needs " << testing::PrintToString(missing) << " (scripts/install-deps)";

  TempDir dir;
  CopyExample(KernelFileName, dir.Path());
  CopyExample("demo-program.a20", dir.Path());
  VirtualDesktop desktop;
  Environment environment = desktop.Environment();
  environment["QVR_COM1"] = (dir.Path() / "no-such-port").string();
  environment["XDG_CONFIG_HOME"] = (dir.Path() / "config").string();
  environment["ASAN_OPTIONS"] += ":strict_string_checks=0";
  environment["LSAN_OPTIONS"] += std::string(":suppressions=") + QVR_LEAK_SUPPRESSIONS;
  const Launch launch{.directory = dir.Path(), .environment = environment, .forwardErrors = true};

  {
    Subprocess window({QVR_DOWNLOAD_EXECUTABLE, "missing.a20"}, launch);
    const auto box = desktop.WaitForWindow(AnyMessageBox, WindowTimeout);
    ASSERT_TRUE(box) << "no message for a file that is not there";
    EXPECT_EQ(Dismiss(desktop, *box), "File error");
    const auto form = desktop.WaitForWindow(MainWindow, WindowTimeout);
    ASSERT_TRUE(form);
    desktop.Click(*form, CloseButton);
    EXPECT_EQ(window.Wait(WindowTimeout), 0);
  }

  Subprocess window({QVR_DOWNLOAD_EXECUTABLE, "demo-program.a20"}, launch);
  const auto form = desktop.WaitForWindow(MainWindow, WindowTimeout);
  ASSERT_TRUE(form) << "the window did not appear";
  EXPECT_FALSE(desktop.WaitForWindow(AnyMessageBox, 1s)) << "a good file loads without a message";
  // With the file loaded, "Program" goes on to the reset notice, not "No file loaded".
  desktop.Click(*form, Program);
  const auto reset = desktop.WaitForWindow(AnyMessageBox, WindowTimeout);
  ASSERT_TRUE(reset);
  ASSERT_EQ(Dismiss(desktop, *reset), "QVR Info");
  const auto portError = desktop.WaitForWindow(AnyMessageBox, WindowTimeout, *reset);
  ASSERT_TRUE(portError);
  EXPECT_EQ(Dismiss(desktop, *portError), "COM Error");
  desktop.Click(*form, CloseButton);
  EXPECT_EQ(window.Wait(WindowTimeout), 0);
}

// A device that never reports its erase keeps the download waiting 10 s:
// Escape asks, Return keeps the default No, and Yes stops it.
TEST(Desktop, EscapeAsksAndYesStopsTheDownload) {
  const std::vector<std::string> missing = MissingTools({"Xvfb", "xdotool"});
  if (!missing.empty())
    GTEST_SKIP() << "needs " << testing::PrintToString(missing) << " (scripts/install-deps)";

  TempDir dir;
  CopyExample(KernelFileName, dir.Path());
  CopyExample("demo-program.a20", dir.Path());
  const std::string link = (dir.Path() / "ttyQVR").string();
  VirtualDesktop desktop;
  Subprocess sim({QVR_SIM_EXECUTABLE, "--link", link, "--erase-reply", "none"}, {});
  ASSERT_EQ(sim.ReadLine(WindowTimeout).rfind("qvr-sim: device on ", 0), 0u);
  Environment environment = desktop.Environment();
  environment["QVR_COM1"] = link;
  environment["XDG_CONFIG_HOME"] = (dir.Path() / "config").string();
  environment["ASAN_OPTIONS"] += ":strict_string_checks=0";
  environment["LSAN_OPTIONS"] += std::string(":suppressions=") + QVR_LEAK_SUPPRESSIONS;
  Subprocess window({QVR_DOWNLOAD_EXECUTABLE, "demo-program.a20"},
                    {.directory = dir.Path(), .environment = environment, .forwardErrors = true});

  const auto form = desktop.WaitForWindow(MainWindow, WindowTimeout);
  ASSERT_TRUE(form) << "the window did not appear";
  desktop.Click(*form, Program);
  const auto reset = desktop.WaitForWindow(AnyMessageBox, WindowTimeout);
  ASSERT_TRUE(reset);
  ASSERT_EQ(Dismiss(desktop, *reset), "QVR Info");
  ASSERT_TRUE(sim.WaitForOutput("kernel received", DownloadTimeout)) << "the download reached the erase";

  const QString Question = "^QVR Download$";
  desktop.Focus(*form);
  desktop.Key("Escape");
  const auto keepGoing = desktop.WaitForWindow(Question, WindowTimeout);
  ASSERT_TRUE(keepGoing) << "Escape asks";
  desktop.Key("Return");
  ASSERT_TRUE(desktop.WaitUntilGone(*keepGoing, WindowTimeout));
  EXPECT_FALSE(desktop.WaitForWindow(AnyMessageBox, 0s)) << "No lets the download go on";

  desktop.Focus(*form);
  desktop.Key("Escape");
  const auto stop = desktop.WaitForWindow(Question, WindowTimeout);
  ASSERT_TRUE(stop);
  desktop.Key("alt+y");
  const auto result = desktop.WaitForWindow(AnyMessageBox, WindowTimeout);
  ASSERT_TRUE(result) << "the download did not end";
  EXPECT_EQ(Dismiss(desktop, *result), "QVR Info") << "interrupted, before the erase wait ran out";

  desktop.Click(*form, CloseButton);
  EXPECT_EQ(window.Wait(WindowTimeout), 0) << "\"Close\" ends the program without asking";
}

}  // namespace
}  // namespace qvr::test
