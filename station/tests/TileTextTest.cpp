// What a tile says, in words, for each thing a slot can be doing and each
// way its last board can have come out.
#include <gtest/gtest.h>

#include "station/TileText.h"
#include "station/VerdictLook.h"

namespace qvr::station {
namespace {

// Each slot state must read as one fixed line; a Programming slot names its phase, and an explicit
// 0 % is still printed rather than dropped.
TEST(TileText, SaysWhatTheSlotIsDoing) {
  // A time follows a percent as "s left", but the erase wait has no percent and reads as time
  // already waited.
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
      {{.state = SlotState::AwaitingLabel}, "Scan the board's label"},
      {{.state = SlotState::Alarm, .reason = "2 boards in a row failed in Sync"}, "Check the fixture"},
  };
  // StateText alone is checked here, so a reason set on a case does not change the line it must
  // produce.
  for (const auto& [activity, text] : cases) EXPECT_EQ(StateText(activity), text);
  // A port-gone reason comes back from StateNote word for word as the tile's note.
  EXPECT_EQ(StateNote({.state = SlotState::PortGone, .reason = "tcp://bench-box:7001: Connection refused"}),
            "tcp://bench-box:7001: Connection refused");
  // A reason left on a state that shows no note gives an empty note.
  EXPECT_EQ(StateNote({.state = SlotState::WaitingForBoard, .reason = "left over"}), "");
}

// Every case is board 3 on COM1 unless changed afterwards; the 4.2 s default is what the pass
// lines expect to read.
run::Outcome Board(ProgramResult result, const std::string& message, double seconds = 4.2) {
  return {.port = "COM1",
          .board = 3,
          .result = result,
          .message = {message, "", MessageIcon::Error},
          .seconds = seconds};
}

// A pass joins board, an optional serial and the time with " · "; any other result reads "Board N:
// message" instead.
TEST(TileText, GivesTheVerdictAsAWordAndWhatTheBoardCameTo) {
  // An outcome with no result at all (nullopt) still counts as FAIL, so a board stopped before
  // programming is not a pass.
  const std::tuple<run::Outcome, std::string, std::string> cases[] = {
      {Board(ProgramResult::Programmed, "Programming ok"), "PASS", "Board 3 · 4.2 s"},
      {[] {
         // Board sets no serial, so it is added here; the pass line then puts it between the board
         // and the time.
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
    // The expected result text is streamed on failure so the case that broke can be told apart.
    EXPECT_EQ(VerdictWord(VerdictOf(outcome)), verdict) << result;
    EXPECT_EQ(ResultText(outcome), result);
  }
}

// The rate counts passed and failed boards but not interrupted ones: 3+1 over 7200 s gives 2
// boards/h, 1 passed over 60 s gives 60, 250+2 over 3600 s gives 252.
TEST(TileText, CountsBoardsAndBoardsPerHourOfRunningTime) {
  // There is no rate with no boards counted, as at 600 s, or under a minute of running time, as at
  // 59 s.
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

// SpokenTile writes each part as a sentence ending in ". ": slot and port, instruction, last
// board, detail, then counts joined with ", " rather than " · ".
TEST(TileText, ReadsTheWholeTileAsOneSentence) {
  run::Outcome failed = Board(ProgramResult::ProgrammingError, "Programming error");
  failed.detail = "Record 3 (0100-017F) was refused with 15, expected 06";
  EXPECT_EQ(
      SpokenTile({.name = "A2",
                  .port = "/dev/ttyUSB1",
                  .instruction = RejectText(""),
                  .last = failed,
                  .counts = {.failed = 1}}),
      "Slot A2 on /dev/ttyUSB1: Put the board in the reject tray. Last board FAIL: Board 3: Programming "
      "error. Record 3 (0100-017F) was refused with 15, expected 06. 0 passed, 1 failed.");
  // With no last board the sentence goes straight from the instruction to the counts.
  EXPECT_EQ(SpokenTile({.name = "A1", .port = "usb:FT5XK2QA", .instruction = "Waiting for a board"}),
            "Slot A1 on usb:FT5XK2QA: Waiting for a board. 0 passed, 0 failed.");
  // A note is put in parentheses right after the instruction, before the full stop.
  EXPECT_EQ(SpokenTile({.name = "B1",
                        .port = "tcp://bench-box:7001",
                        .instruction = StateText({.state = SlotState::PortGone}),
                        .note = "Connection refused"}),
            "Slot B1 on tcp://bench-box:7001: Port gone; waiting for it to come back (Connection refused). 0 "
            "passed, 0 failed.");
  // When previous is set the last board is told in the PreviousText wording, not as "Last board
  // PASS: ...".
  EXPECT_EQ(
      SpokenTile({.name = "B2",
                  .port = "COM1",
                  .instruction = "Take the board out",
                  .last = Board(ProgramResult::Programmed, "Programming ok"),
                  .previous = true,
                  .counts = {.passed = 1}}),
      "Slot B2 on COM1: Take the board out. Previous board passed · Board 3 · 4.2 s. 1 passed, 0 failed.");
}

// A failed board goes where the job says; a fixture's alarm names it.
TEST(TileText, SaysWhatToDoWithAFailedBoardAndAFixture) {
  // An empty tray name falls back to the reject tray; any other name is used as given.
  EXPECT_EQ(RejectText(""), "Put the board in the reject tray");
  EXPECT_EQ(RejectText("red tray"), "Put the board in the red tray");
  EXPECT_EQ(AlarmText("A3"), "Check fixture A3");
  EXPECT_EQ(StateNote({.state = SlotState::Alarm, .reason = "3 boards in a row failed in Kernel upload"}),
            "3 boards in a row failed in Kernel upload");
  // A failed or interrupted earlier board is named in lower case, followed by the same "Board N:
  // message" as its result text.
  EXPECT_EQ(PreviousText(Board(ProgramResult::EraseError, "Erase error")),
            "Previous board failed · Board 3: Erase error");
  EXPECT_EQ(PreviousText(Board(ProgramResult::Interrupted, "Interrupted; COM1 closed")),
            "Previous board interrupted · Board 3: Interrupted; COM1 closed");
}

// No state is to be taken for another: each has a word, a colour and a sign
// of its own, and none is a verdict's.
TEST(TileText, EveryStateAndVerdictHasAWordAColourAndASignOfItsOwn) {
  // Three verdicts and eight states go into one list so that every pair can be compared.
  std::vector<std::pair<std::string, VerdictLook>> looks;
  for (const Verdict verdict : {Verdict::Pass, Verdict::Fail, Verdict::Interrupted})
    looks.emplace_back(VerdictWord(verdict), LookOf(verdict));
  for (const SlotState state :
       {SlotState::Idle, SlotState::WaitingForRecord, SlotState::WaitingForBoard, SlotState::Programming,
        SlotState::AwaitingRemoval, SlotState::PortGone, SlotState::AwaitingLabel, SlotState::Alarm})
    looks.emplace_back(StateWord(state), StateLook(state));
  // Each pair is checked once (j below i), and the word, background and sign must all differ.
  for (std::size_t i = 0; i < looks.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      SCOPED_TRACE(looks[i].first + " and " + looks[j].first);
      EXPECT_NE(looks[i].first, looks[j].first);
      // The background is made a std::string so the colours are compared as text.
      EXPECT_NE(std::string(looks[i].second.background), looks[j].second.background);
      EXPECT_NE(looks[i].second.sign, looks[j].second.sign);
    }
  }
  // The eleven words gathered here must be all that EveryWord returns, so a word added there
  // without a case here fails on the count.
  EXPECT_EQ(looks.size(), EveryWord().size());
  EXPECT_EQ(StateWord(SlotState::WaitingForRecord), WaitingForRecordWord);
  EXPECT_EQ(std::string(StateLook(SlotState::PortGone).background), "#dcdcdc") << "port gone is grey";
}

}  // namespace
}  // namespace qvr::station
