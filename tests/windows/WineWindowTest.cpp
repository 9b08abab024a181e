// qvr-download.exe under wine on a virtual X screen, driven as the Linux
// window is (ui/tests/DesktopTest.cpp): the start-up message without a
// kernel, then "Load file", "Program" on COM_1 against qvr-sim, and
// "Programming ok".
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include "images/LoadHexFile.h"
#include "tests/support/TempDir.h"
#include "tests/windows/Wine.h"
#include "ui/tests/VirtualDesktop.h"

namespace qvr::test {
namespace {

using namespace std::chrono_literals;

// Wine starts a window program more slowly than Linux does.
constexpr auto WindowTimeout = 60s;
// Bounds the wait for the second box after "Program", which comes only once the whole transfer to
// qvr-sim has ended, with the sim delaying each reply.
constexpr auto DownloadTimeout = 60s;

const QString MainWindow = "^QVR Download v 2\\.00$";
// Every caption a box of the tool may carry, so a wait catches whichever box comes; the test then
// checks the box's title itself.
const QString AnyMessageBox = "^(QVR Info|QVR Error|QVR error|COM Error|File error)$";

// Centres of the window's buttons, in its client area.
const QPoint LoadFile(45, 36);
// Centres of the buttons as Unit1 places them: Program sits at (8, 72) and is 75 by 25, so 8 + 37
// = 45 and 72 + 12 = 84; Close sits at (96, 72), giving 133.
const QPoint Program(45, 84);
const QPoint CloseButton(133, 84);

// The whole file as bytes; a file that cannot be opened reads as an empty vector, which then fails
// the comparison with the image.
std::vector<std::uint8_t> FileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// copy_file with default options throws if the target exists, so each example goes into the
// temporary folder once.
void CopyExample(const char* name, const std::filesystem::path& folder) {
  std::filesystem::copy_file(std::filesystem::path(QVR_EXAMPLES) / name, folder / name);
}

// Dismisses the message box `box` with Return; the box's title.
std::string Dismiss(const VirtualDesktop& desktop, const QString& box) {
  // The title is read before Return, because the box is gone afterwards.
  const std::string title = desktop.Title(box);
  desktop.Focus(box);
  desktop.Key("Return");
  EXPECT_TRUE(desktop.WaitUntilGone(box, WindowTimeout)) << title;
  return title;
}

// Presses Return up to three times, each followed by a wait of up to 2 s; false if the dialog
// still stands after about 6 s.
bool AcceptFileDialog(const VirtualDesktop& desktop, const QString& dialog) {
  for (int press = 0; press < 3; ++press) {
    desktop.Key("Return");
    if (desktop.WaitUntilGone(dialog, 2s)) return true;
  }
  return false;
}

void Close(const VirtualDesktop& desktop, const QString& form, Subprocess& window) {
  desktop.Click(form, CloseButton);
  // A clean exit within the timeout also shows that no download or box kept the program alive.
  EXPECT_EQ(window.Wait(WindowTimeout), 0) << "\"Close\" ends the program";
}

TEST(WineWindow, StartsWithoutAKernelThenProgramsTheDeviceOnCom1) {
  // Skips rather than fails where wine, Xvfb, xdotool or import are not installed.
  if (const auto missing = Wine::Missing()) GTEST_SKIP() << *missing;
  const std::vector<std::string> tools = MissingTools({"Xvfb", "xdotool", "import"});
  if (!tools.empty()) GTEST_SKIP() << "needs " << testing::PrintToString(tools) << " (scripts/install-deps)";

  TempDir dir;
  CopyExample("demo-program.a20", dir.Path());
  VirtualDesktop desktop;
  // Both runs share the folder and the wine prefix on the virtual display; the window looks for
  // the kernel in this folder.
  const Launch launch{.directory = dir.Path(),
                      .environment = Wine::Prefix(desktop.Environment().at("DISPLAY")).Env(),
                      .forwardErrors = true};
  {
    // The first run is scoped so that its program has exited before the kernel is copied in;
    // without the kernel, start-up raises "File error" before the main window.
    Subprocess window(Wine::Command(QVR_WINDOWS_WINDOW, {}), launch);
    const auto box = desktop.WaitForWindow(AnyMessageBox, WindowTimeout);
    ASSERT_TRUE(box) << "no message for the missing kernel";
    EXPECT_EQ(Dismiss(desktop, *box), "File error");
    const auto form = desktop.WaitForWindow(MainWindow, WindowTimeout);
    ASSERT_TRUE(form);
    Close(desktop, *form, window);
  }

  // With the kernel now present, the second run must start without any box.
  CopyExample(KernelFileName, dir.Path());
  const std::filesystem::path received = dir.Path() / "received.bin";
  Subprocess sim({QVR_SIM, "--link", Wine::ComLink(), "--once", "--quiet", "--reply-delay", "2",
                  "--image-out", received.string()},
                 {.forwardErrors = true});
  // Waits for the sim's first line, which must start with "qvr-sim: device on ", before the window
  // starts, so the port already exists when "Program" opens it.
  ASSERT_EQ(sim.ReadLine(10s).rfind("qvr-sim: device on ", 0), 0u);
  Subprocess window(Wine::Command(QVR_WINDOWS_WINDOW, {}), launch);
  const auto form = desktop.WaitForWindow(MainWindow, WindowTimeout);
  ASSERT_TRUE(form) << "the window did not appear";
  // A 1 s wait that should find no box at all.
  EXPECT_FALSE(desktop.WaitForWindow(AnyMessageBox, 1s)) << "the kernel loads without a message";
  desktop.Click(*form, LoadFile);
  const auto open = desktop.WaitForWindow("^Open$", WindowTimeout);
  ASSERT_TRUE(open) << "the file dialog did not appear";
  desktop.Focus(*open);
  desktop.Type("demo-program.a20");
  ASSERT_TRUE(AcceptFileDialog(desktop, *open));

  desktop.Click(*form, Program);
  // The first box after "Program" is the reset prompt, captioned "QVR Info"; dismissing it lets
  // the download go on.
  const auto reset = desktop.WaitForWindow(AnyMessageBox, WindowTimeout);
  ASSERT_TRUE(reset) << "no message after \"Program\"";
  ASSERT_EQ(Dismiss(desktop, *reset), "QVR Info");
  const auto result = desktop.WaitForWindow(AnyMessageBox, DownloadTimeout, *reset);
  ASSERT_TRUE(result) << "the download did not end";
  // The whole screen: the window and its message over it.
  const std::string screenshot = QVR_WINE_SCREENSHOT;
  // Taken before the result box is dismissed, so the message is in the picture.
  EXPECT_TRUE(desktop.Screenshot("root", screenshot));
  std::cout << "the window after the download: " << screenshot << '\n';
  EXPECT_EQ(Dismiss(desktop, *result), "QVR Info");
  // The sim runs one session only, so it exits on its own once the download ends.
  EXPECT_EQ(sim.Wait(WindowTimeout), 0) << "the device saw a whole, valid session";

  Image expected;
  // The expected bytes come from loading the same hex file here; they must equal what the sim
  // wrote to received.bin.
  ASSERT_EQ(LoadHexFile((dir.Path() / "demo-program.a20").string(), expected, 0), LoadResult::Loaded);
  EXPECT_EQ(FileBytes(received), std::vector<std::uint8_t>(expected.begin(), expected.end()));
  Close(desktop, *form, window);
}

}  // namespace
}  // namespace qvr::test
