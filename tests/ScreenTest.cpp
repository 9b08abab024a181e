// What qvr-program draws on a terminal: live lines redrawn in place below
// the lines that stay, one per port, and one kept line per finished phase.
#include <gtest/gtest.h>

#include <sstream>

#include "cli/PortFeedback.h"
#include "cli/Screen.h"

namespace qvr::cli {
namespace {

// Shown treats Up as going back over one line and clearing it. It skips Erase, because Up has
// already dropped the lines below.
constexpr char Up[] = "\x1b[F";
constexpr char Erase[] = "\x1b[J";

// What a terminal shows after `text`: the lines written, less those the
// cursor went up over and erased.
std::vector<std::string> Shown(const std::string& text) {
  // Starts with one empty line, so that text before the first newline has a line to go into.
  std::vector<std::string> lines{""};
  for (std::size_t i = 0; i < text.size(); ++i) {
    // After a newline the current line is empty, so Up pops it and clears the line above, which
    // the next text overwrites. For example, "a\n" followed by Up leaves {""}. The i += 2 skips
    // the rest of the three-byte sequence.
    if (text.compare(i, 3, Up) == 0) {
      lines.pop_back();
      lines.back().clear();
      i += 2;
    } else if (text.compare(i, 3, Erase) == 0) {
      i += 2;
    } else if (text[i] == '\n') {
      lines.emplace_back();
    } else {
      lines.back() += text[i];
    }
  }
  // Drops the empty line left after the final newline, so "a\nb\n" gives {"a","b"}. Text that does
  // not end in a newline loses its last line here.
  lines.pop_back();
  return lines;
}

using Lines = std::vector<std::string>;

class TerminalScreen : public testing::Test {
 protected:
  // Builds a Terminal-style screen that writes to the two string streams, 80 columns wide unless a
  // case gives another width.
  Screen Make(int ports, int columns = 80) {
    return Screen(out, err, OutputStyle::Terminal, false, ports, columns);
  }
  std::ostringstream out, err;
};

TEST_F(TerminalScreen, LineThatStaysIsWrittenAboveTheLiveLines) {
  Screen screen = Make(2);
  screen.Live(0, "COM1: kernel 10%");
  screen.Live(1, "COM2: kernel 20%");
  screen.Failure("COM2: Programming error");
  EXPECT_EQ(Shown(err.str()), (Lines{"COM2: Programming error", "COM1: kernel 10%", "COM2: kernel 20%"}));
  // Each Live goes up over the live lines and rewrites them all. Failure goes up over both live
  // lines, writes the kept line, then redraws the live lines below it.
  EXPECT_EQ(err.str(), std::string("COM1: kernel 10%\n") + Up + Erase +
                           "COM1: kernel 10%\nCOM2: kernel 20%\n" + Up + Up + Erase +
                           "COM2: Programming error\nCOM1: kernel 10%\nCOM2: kernel 20%\n");
}

TEST_F(TerminalScreen, LiveLineIsCutToTheTerminalsWidth) {
  Screen screen = Make(1, 20);
  screen.Live(0, std::string(50, 'x'));
  // A width of 20 keeps 19 characters, one less than the terminal's columns.
  EXPECT_EQ(err.str(), std::string(19, 'x') + "\n");
}

TEST_F(TerminalScreen, EndedLiveLineGoesOrStays) {
  Screen screen = Make(2);
  screen.Live(0, "COM1: records 50%");
  screen.Live(1, "COM2: records 60%");
  // Ending a live line with false removes it. Ending one with true keeps it, and Info then goes to
  // out, not err.
  screen.EndLive(0, false);
  EXPECT_EQ(Shown(err.str()), (Lines{"COM2: records 60%"}));
  screen.EndLive(1, true);
  screen.Info("2 of 2 programmed");
  EXPECT_EQ(Shown(err.str()), (Lines{"COM2: records 60%"}));
  EXPECT_EQ(out.str(), "2 of 2 programmed\n");
}

TEST_F(TerminalScreen, UnchangedLiveLineIsNotRedrawn) {
  Screen screen = Make(1);
  screen.Live(0, "same");
  screen.Live(0, "same");
  // A second Live with the same text writes nothing at all.
  EXPECT_EQ(err.str(), "same\n");
}

TEST_F(TerminalScreen, EachPhaseKeepsItsLastLineWhenItEnds) {
  Screen screen = Make(1);
  PortFeedback feedback(screen, "COM1", 0, "", true);
  // 1024 steps fill the bar and end at 1024/1024 100%. Starting the Erase phase keeps that line
  // above the new one.
  feedback.PhaseStarted(Phase::Kernel, 1024);
  for (int done = 1; done <= 1024; ++done)
    feedback.ShowProgress({.position = done, .maximum = 1024, .steps = done});
  feedback.PhaseStarted(Phase::Erase, 0);
  feedback.EndLine();
  // Both phases' lines stay; nothing of the redraws is left.
  EXPECT_EQ(Shown(err.str()), (Lines{"Kernel upload  [########################] 1024/1024 100%",
                                     "Waiting for the erase  0 s (up to 10 s)"}));
  EXPECT_EQ(out.str(), "");
}

TEST(PlainScreen, PhasesAreOneLineEachAndNoLiveLines) {
  std::ostringstream out, err;
  Screen screen(out, err, OutputStyle::Plain, false, 1, 80);
  PortFeedback feedback(screen, "COM1", 0, "COM1: ", false);
  feedback.PhaseStarted(Phase::Kernel, 1024);
  for (int done = 1; done <= 1024; ++done)
    feedback.ShowProgress({.position = done, .maximum = 1024, .steps = done});
  feedback.PhaseStarted(Phase::Erase, 0);
  feedback.Waiting();
  feedback.EndLine();
  // Plain style writes one prefixed line per phase with no redraws, and the per-step progress adds
  // nothing.
  EXPECT_EQ(err.str(), "COM1: Kernel upload (1024)\nCOM1: Waiting for the erase (up to 10 s)\n");
}

TEST(JsonScreen, ProgressEveryTenthOfAPhase) {
  std::ostringstream out, err;
  Screen screen(out, err, OutputStyle::Json, false, 1, 80);
  PortFeedback feedback(screen, "COM1", 0, "", true);
  feedback.PhaseStarted(Phase::Records, 20);
  for (int done = 1; done <= 20; ++done)
    feedback.ShowProgress({.position = done, .maximum = 1024, .steps = done});
  std::istringstream lines(out.str());
  int progress = 0;
  // Counts the JSON lines that carry a "progress" key; other lines, such as phase starts, are not
  // counted.
  for (std::string line; std::getline(lines, line);)
    progress += line.find("\"progress\"") != std::string::npos;
  EXPECT_EQ(progress, 11);  // 0 % (the first record) to 100 % in tenths
  EXPECT_EQ(err.str(), "");
}

}  // namespace
}  // namespace qvr::cli
