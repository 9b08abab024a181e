// A lot shared by the fixtures of a run: its good boards toward its
// quantity, counted on from the receipts of earlier runs, and the labels
// scanned from its boards, never given twice.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "run/Lot.h"

namespace qvr::run {
namespace {

Outcome Board(std::optional<ProgramResult> result, const std::string& label) {
  return {.result = result, .tags = {.boardId = label}};
}

TEST(Lot, IsCompleteAtItsQuantityOfGoodBoards) {
  Lot lot("2024-117", 2, {.passed = 1});
  EXPECT_FALSE(lot.Complete());
  lot.Count(Board(ProgramResult::ProgrammingError, ""));
  lot.Count(Board(ProgramResult::Interrupted, ""));
  lot.Count(Board(std::nullopt, ""));
  EXPECT_FALSE(lot.Complete());
  lot.Count(Board(ProgramResult::Programmed, ""));
  EXPECT_TRUE(lot.Complete());
  EXPECT_EQ(LotText(lot), "Lot 2024-117: 2 of 2 good boards");
  EXPECT_FALSE(Lot("2024-118", std::nullopt, {.passed = 9}).Complete());
  EXPECT_EQ(LotText(Lot("2024-118", std::nullopt, {.passed = 9})), "Lot 2024-118: 9 good boards");
}

// A label is taken while its board is programmed; a pass keeps it, and a
// board that did not pass, or never came, gives it back.
TEST(Lot, GivesNoLabelTwice) {
  Lot lot("2024-117", std::nullopt, {.labels = {"QV-0001"}});
  EXPECT_EQ(lot.Claim("QV-0001"), LabelClaim::Passed);
  EXPECT_EQ(lot.Claim("QV-0002"), LabelClaim::Free);
  EXPECT_EQ(lot.Claim("QV-0002"), LabelClaim::InProgress);
  lot.Count(Board(ProgramResult::EraseError, "QV-0002"));
  EXPECT_EQ(lot.Claim("QV-0002"), LabelClaim::Free);
  lot.Count(Board(ProgramResult::Programmed, "QV-0002"));
  EXPECT_EQ(lot.Claim("QV-0002"), LabelClaim::Passed);
  EXPECT_EQ(lot.Claim("QV-0003"), LabelClaim::Free);
  lot.Release("QV-0003");
  EXPECT_EQ(lot.Claim("QV-0003"), LabelClaim::Free);
  EXPECT_EQ(RefusedLabelText("QV-0002", lot, LabelClaim::Passed),
            "Label QV-0002 passed already in lot 2024-117: check this board's label; no board is programmed "
            "twice");
  EXPECT_EQ(RefusedLabelText("QV-0003", lot, LabelClaim::InProgress),
            "Label QV-0003 is on a board being programmed now: check this board's label");
}

TEST(Lot, CountsOnFromTheReceiptsOfItsLog) {
  const std::filesystem::path log =
      std::filesystem::path(testing::TempDir()) / ("qvr-lot-test-" + std::to_string(::getpid()) + ".jsonl");
  {
    std::ofstream out(log);
    out << R"({"result": "programmed", "lot": "2024-117", "board_id": "QV-0001"})" << '\n'
        << R"({"result": "failed", "lot": "2024-117", "board_id": "QV-0002"})" << '\n'
        << R"({"result": "programmed", "lot": "2024-116", "board_id": "QV-0003"})" << '\n'
        << R"({"result": "programmed", "lot": "2024-117", "board_id": null})" << '\n'
        << R"({"result": "programmed"})" << '\n';
  }
  std::string error;
  const auto soFar = ReadLotSoFar(log.string(), "2024-117", error);
  ASSERT_TRUE(soFar) << error;
  EXPECT_EQ(soFar->passed, 2);
  EXPECT_EQ(soFar->labels, (std::set<std::string>{"QV-0001"}));
  const auto noLot = ReadLotSoFar(log.string(), "", error);
  ASSERT_TRUE(noLot) << error;
  EXPECT_EQ(noLot->passed, 1);
  std::filesystem::remove(log);
  const auto none = ReadLotSoFar(log.string(), "2024-117", error);
  ASSERT_TRUE(none) << error;
  EXPECT_EQ(none->passed, 0);
  EXPECT_FALSE(OpenLot({.operatorName = "Ana Lima"}, log.string(), error)) << "no lot, no labels";
}

}  // namespace
}  // namespace qvr::run
