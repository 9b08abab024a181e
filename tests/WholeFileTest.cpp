// Files written for the user on a disk that fills up: a whole file replaced
// or left as it was, and a receipt's line in the log whole or taken back.
// The disk is a tmpfs of the test's own, filled to the last byte.
#include <gtest/gtest.h>

#include <QJsonObject>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "common/WholeFile.h"
#include "run/ReceiptLog.h"
#include "tests/support/SmallDisk.h"

namespace qvr {
namespace {

std::string Content(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every name in the disk's folder but the filler's.
std::vector<std::string> Names(const test::SmallDisk& disk) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(disk.Path()))
    if (entry.path().filename() != "filler") names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class FullDisk : public testing::Test {
 protected:
  void SetUp() override {
    if (const std::string missing = test::SmallDisk::Missing(); !missing.empty()) GTEST_SKIP() << missing;
    disk = std::make_unique<test::SmallDisk>();
  }

  std::unique_ptr<test::SmallDisk> disk;
};

TEST_F(FullDisk, AWholeFileReplacesTheOldOneOrLeavesItAsItWas) {
  const std::string job = (disk->Path() / "door.qvrjob").string();
  std::string error;
  ASSERT_TRUE(WriteWholeFile(job, "{\"name\": \"first\"}\n", error)) << error;
  ASSERT_TRUE(WriteWholeFile(job, "{\"name\": \"second\"}\n", error)) << error;
  EXPECT_EQ(Content(job), "{\"name\": \"second\"}\n");

  disk->Fill();
  EXPECT_FALSE(WriteWholeFile(job, std::string(64 * 1024, 'x'), error));
  EXPECT_EQ(error, "No space left on device");
  EXPECT_EQ(Content(job), "{\"name\": \"second\"}\n");
  EXPECT_FALSE(WriteWholeFile((disk->Path() / "chart.svg").string(), std::string(64 * 1024, 'x'), error));
  EXPECT_EQ(Names(*disk), std::vector<std::string>{"door.qvrjob"}) << "nothing half-written is left";
}

TEST_F(FullDisk, AReceiptThatDoesNotFitIsTakenBackFromTheLog) {
  const std::string log = (disk->Path() / "receipts.jsonl").string();
  // The first line nearly fills the log's first page, so that the next one
  // begins there and runs out of room halfway.
  const std::string first = "{\"board\":1,\"detail\":\"" + std::string(4000, 'a') + "\"}\n";
  std::ofstream(log) << first;
  disk->Fill();
  std::string error;
  auto receipts = run::ReceiptLog::Open(log, error);
  ASSERT_TRUE(receipts) << error;
  EXPECT_FALSE(receipts->Append({{"board", 2}, {"detail", QString(1000, 'b')}}, error));
  EXPECT_EQ(error, "Cannot write the receipt to the log " + log + ": No space left on device");
  EXPECT_TRUE(receipts->Failed());
  EXPECT_EQ(Content(log), first) << "no torn line";
}

}  // namespace
}  // namespace qvr
