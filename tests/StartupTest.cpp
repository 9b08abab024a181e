/*
 * Checks how Images::Initialize fills the kernel and program images at start-up from the kernel
 * file in the current directory, and what it reports through a RecordingFeedback. Each test writes
 * S-records into its own temporary directory, makes that the working directory with
 * CurrentDirectory, runs Initialize and then reads the images back. Finitialize must leave both
 * image pointers empty.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "images/Images.h"
#include "images/LoadMessages.h"
#include "tests/support/RecordingFeedback.h"
#include "tests/support/SRecords.h"
#include "tests/support/TempDir.h"

namespace qvr {
namespace {

// Each test gets its own Images, temporary directory and feedback that keeps every message.
class Startup : public testing::Test {
 protected:
  Images images;
  test::TempDir dir;
  test::RecordingFeedback feedback;
};

// The record at 0xF780 carries two bytes, which come out as the kernel image's first two. The byte
// after them stays 0xFF, the program image stays all zero and no file counts as loaded.
TEST_F(Startup, LoadsTheKernelFromTheCurrentDirectory) {
  dir.Write(KernelFileName, test::SRecord(1, 0xF780, {0x4C, 0x00}) + test::S9());
  test::CurrentDirectory here(dir.Path());
  images.Initialize(feedback);

  EXPECT_TRUE(feedback.messages.empty());
  EXPECT_FALSE(images.FileLoaded);
  EXPECT_EQ((*images.KernelImage)[0], 0x4C);
  EXPECT_EQ((*images.KernelImage)[1], 0x00);
  EXPECT_EQ((*images.KernelImage)[2], 0xFF);
  EXPECT_TRUE(std::ranges::all_of(*images.ProgramImage, [](auto b) { return b == 0; }));
}

// The kernel file goes into another directory, so the current one has none. That gives one error
// message, yet both images still exist and the kernel stays all 0xFF.
TEST_F(Startup, MissingKernelIsReportedOnceAndStartupGoesOn) {
  test::TempDir elsewhere;
  elsewhere.Write(KernelFileName, test::SRecord(1, 0xF780, {0x4C}) + test::S9());
  test::CurrentDirectory here(dir.Path());
  images.Initialize(feedback);

  ASSERT_EQ(feedback.messages.size(), 1u);
  EXPECT_EQ(feedback.messages[0], (Message{"Can not load 'Velkor.a20'", "File error", MessageIcon::Error}));
  ASSERT_TRUE(images.KernelImage && images.ProgramImage);
  EXPECT_TRUE(std::ranges::all_of(*images.KernelImage, [](auto b) { return b == 0xFF; }));
}

// A good record comes before a malformed one: the load fails, but the byte from the good record
// stays.
TEST_F(Startup, BrokenKernelKeepsWhatWasReadBeforeTheFault) {
  dir.Write(KernelFileName, test::SRecord(1, 0xF780, {0x4C}) + "S1050300ABCD00\n");
  test::CurrentDirectory here(dir.Path());
  images.Initialize(feedback);

  ASSERT_EQ(feedback.messages.size(), 1u);
  EXPECT_EQ(feedback.messages[0], KernelLoadFailedMessage());
  EXPECT_EQ((*images.KernelImage)[0], 0x4C);
}

// No kernel file is present here, which still makes both images, so Finitialize has something to
// release.
TEST_F(Startup, FinitializeReleasesBothImages) {
  test::CurrentDirectory here(dir.Path());
  images.Initialize(feedback);
  images.Finitialize();
  EXPECT_FALSE(images.KernelImage);
  EXPECT_FALSE(images.ProgramImage);
}

}  // namespace
}  // namespace qvr
