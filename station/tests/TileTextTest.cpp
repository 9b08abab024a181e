// What a tile says, in words, for each thing a slot can be doing and each
// way its last board can have come out.
#include <gtest/gtest.h>

#include "station/TileText.h"

namespace qvr::station {
namespace {

TEST(TileText, SaysWhatTheSlotIsDoing) {
  const std::pair<SlotActivity, std::string> cases[] = {
      {{.state = SlotState::Idle}, "Stopped"},
      {{.state = SlotState::WaitingForRecord}, "Waiting for the record"},
      {{.state = SlotState::WaitingForBoard}, "Waiting for a board"},
      {{.state = SlotState::Programming, .phase = Phase::Sync}, "Sync"},
      {{.state = SlotState::Programming, .phase = Phase::Kernel, .percent = 0}, "Kernel upload 0 %"},
      {{.state = SlotState::Programming, .phase = Phase::Kernel, .percent = 45, .seconds = 3},
       "Kernel upload 45 % · 3 s left"},
      {{.state = SlotState::Programming, .phase = Phase::Erase, .seconds = 2}, "Waiting for the erase · 2 s"},
      {{.state = SlotState::Programming, .phase = Phase::Records, .percent = 100, .seconds = 0},
       "Program records 100 % · 0 s left"},
      {{.state = SlotState::AwaitingRemoval}, "Take the board out"},
      {{.state = SlotState::PortGone, .reason = "/dev/ttyUSB3: No such file or directory"},
       "Port gone; waiting for it to come back"},
  };
  for (const auto& [activity, text] : cases) EXPECT_EQ(StateText(activity), text);
  EXPECT_EQ(StateNote({.state = SlotState::PortGone, .reason = "tcp://bench-box:7001: Connection refused"}),
            "tcp://bench-box:7001: Connection refused");
  EXPECT_EQ(StateNote({.state = SlotState::WaitingForBoard, .reason = "left over"}), "");
}

run::Outcome Board(ProgramResult result, const std::string& message, double seconds = 4.2) {
  return {.port = "COM1",
          .board = 3,
          .result = result,
          .message = {message, "", MessageIcon::Error},
          .seconds = seconds};
}

TEST(TileText, GivesTheVerdictAsAWordAndWhatTheBoardCameTo) {
  const std::tuple<run::Outcome, std::string, std::string> cases[] = {
      {Board(ProgramResult::Programmed, "Programming ok"), "PASS", "Board 3 · 4.2 s"},
      {[] {
         run::Outcome withSerial = Board(ProgramResult::Programmed, "Programming ok");
         withSerial.serial = 1042;
         return withSerial;
       }(),
       "PASS", "Board 3 · serial 1042 · 4.2 s"},
      {{.port = "COM1",
        .board = 4,
        .result = std::nullopt,
        .message = {"No serial number", "", MessageIcon::Error}},
       "FAIL",
       "Board 4: No serial number"},
      {Board(ProgramResult::ProgrammingError, "Programming error"), "FAIL", "Board 3: Programming error"},
      {Board(ProgramResult::NoAcknowledge, "No response from target"), "FAIL",
       "Board 3: No response from target"},
      {Board(ProgramResult::PortFailure, "COM Error"), "FAIL", "Board 3: COM Error"},
      {Board(ProgramResult::Interrupted, "Interrupted; COM1 closed"), "INTERRUPTED",
       "Board 3: Interrupted; COM1 closed"},
  };
  for (const auto& [outcome, verdict, result] : cases) {
    EXPECT_EQ(VerdictWord(VerdictOf(outcome)), verdict) << result;
    EXPECT_EQ(ResultText(outcome), result);
  }
}

TEST(TileText, CountsBoardsAndBoardsPerHourOfRunningTime) {
  const std::tuple<BoardCounts, double, std::string> cases[] = {
      {{}, 0, "0 passed · 0 failed"},
      {{}, 600, "0 passed · 0 failed"},
      {{.passed = 3, .failed = 1}, 7200, "3 passed · 1 failed · 2 boards/h"},
      {{.passed = 1, .interrupted = 4}, 60, "1 passed · 0 failed · 60 boards/h"},
      {{.passed = 2}, 59, "2 passed · 0 failed"},
      {{.passed = 250, .failed = 2}, 3600, "250 passed · 2 failed · 252 boards/h"},
  };
  for (const auto& [counts, seconds, text] : cases) EXPECT_EQ(CountsText(counts, seconds), text);
}

TEST(TileText, ReadsTheWholeTileAsOneSentence) {
  run::Outcome failed = Board(ProgramResult::ProgrammingError, "Programming error");
  failed.detail = "Record 3 (0100-017F) was refused with 15, expected 06";
  EXPECT_EQ(
      SpokenTile("A2", "/dev/ttyUSB1", {.state = SlotState::AwaitingRemoval}, failed, {.failed = 1}),
      "Slot A2 on /dev/ttyUSB1: Take the board out. Last board FAIL: Board 3: Programming error. Record 3 "
      "(0100-017F) was refused with 15, expected 06. 0 passed, 1 failed.");
  EXPECT_EQ(SpokenTile("A1", "usb:FT5XK2QA", {.state = SlotState::WaitingForBoard}, std::nullopt, {}),
            "Slot A1 on usb:FT5XK2QA: Waiting for a board. 0 passed, 0 failed.");
  EXPECT_EQ(SpokenTile("B1", "tcp://bench-box:7001",
                       {.state = SlotState::PortGone, .reason = "Connection refused"}, std::nullopt, {}),
            "Slot B1 on tcp://bench-box:7001: Port gone; waiting for it to come back (Connection refused). 0 "
            "passed, 0 failed.");
}

}  // namespace
}  // namespace qvr::station
