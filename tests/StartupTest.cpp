#include <gtest/gtest.h>

#include "AppState.h"
#include "LoadMessages.h"
#include "RecordingFeedback.h"
#include "SRecords.h"
#include "TempDir.h"

namespace qvr {
namespace {

class Startup : public testing::Test {
 protected:
  void TearDown() override { Finitialize(); }

  test::TempDir dir;
  test::RecordingFeedback feedback;
};

TEST_F(Startup, LoadsTheKernelFromTheCurrentDirectory) {
  dir.Write(KernelFileName, test::SRecord(1, 0xF780, {0x4C, 0x00}) + test::S9());
  test::CurrentDirectory here(dir.Path());
  Initialize(feedback);

  EXPECT_TRUE(feedback.messages.empty());
  EXPECT_FALSE(FileLoaded);
  EXPECT_EQ((*KernelImage)[0], 0x4C);
  EXPECT_EQ((*KernelImage)[1], 0x00);
  EXPECT_EQ((*KernelImage)[2], 0xFF);
  EXPECT_TRUE(std::all_of(ProgramImage->begin(), ProgramImage->end(), [](auto b) { return b == 0; }));
}

TEST_F(Startup, MissingKernelIsReportedOnceAndStartupGoesOn) {
  test::TempDir elsewhere;
  elsewhere.Write(KernelFileName, test::SRecord(1, 0xF780, {0x4C}) + test::S9());
  test::CurrentDirectory here(dir.Path());
  Initialize(feedback);

  ASSERT_EQ(feedback.messages.size(), 1u);
  EXPECT_EQ(feedback.messages[0], (Message{"Can not load 'Velkor.a20'", "File error", MessageIcon::Error}));
  ASSERT_TRUE(KernelImage && ProgramImage);
  EXPECT_TRUE(std::all_of(KernelImage->begin(), KernelImage->end(), [](auto b) { return b == 0xFF; }));
}

TEST_F(Startup, BrokenKernelKeepsWhatWasReadBeforeTheFault) {
  dir.Write(KernelFileName, test::SRecord(1, 0xF780, {0x4C}) + "S1050300ABCD00\n");
  test::CurrentDirectory here(dir.Path());
  Initialize(feedback);

  ASSERT_EQ(feedback.messages.size(), 1u);
  EXPECT_EQ(feedback.messages[0], KernelLoadFailedMessage());
  EXPECT_EQ((*KernelImage)[0], 0x4C);
}

TEST_F(Startup, FinitializeReleasesBothImages) {
  test::CurrentDirectory here(dir.Path());
  Initialize(feedback);
  Finitialize();
  EXPECT_FALSE(KernelImage);
  EXPECT_FALSE(ProgramImage);
}

}  // namespace
}  // namespace qvr
