// Whole programming runs against a simulated device on a pseudo-terminal,
// checked byte for byte on the wire.
#include <gtest/gtest.h>

#include "Downloader.h"
#include "ExpectedWire.h"
#include "ProgramMessages.h"
#include "RecordingFeedback.h"
#include "SimulatedDevice.h"

namespace qvr {
namespace {

using test::Bytes;

class ProgrammingRun : public testing::Test {
 protected:
  void SetUp() override {
    images.KernelImage = std::make_unique<Image>();
    images.ProgramImage = std::make_unique<Image>();
    images.KernelLoaded = true;
    for (std::size_t i = 0; i < ImageSize; ++i) (*images.KernelImage)[i] = static_cast<std::uint8_t>(i * 7);
    images.ProgramImage->fill(0xFF);
    (*images.ProgramImage)[0x0000] = 0x4C;
    (*images.ProgramImage)[0x10FF] = 0x00;  // the only byte of its block
    images.FileLoaded = true;
  }

  ProgramResult Run(test::SimulatedDevice& device) {
    downloader.ComPort1.SetPort(device.Path());
    return downloader.ProgramDevice();
  }

  std::vector<std::string> MessageTexts() const {
    std::vector<std::string> texts;
    for (const Message& message : feedback.messages) texts.push_back(message.text);
    return texts;
  }

  Bytes FullSession(int probes) const {
    const Image& program = *images.ProgramImage;
    return test::Concat({test::Probes(probes), test::SyncAndKernel(*images.KernelImage),
                         test::DataRecord(program, 0x0000), test::DataRecord(program, 0x1080),
                         test::EndRecordBytes()});
  }

  Images images;
  test::RecordingFeedback feedback;
  Downloader downloader{images, feedback};
};

TEST_F(ProgrammingRun, ProgramsTheDeviceAndClosesThePort) {
  test::SimulatedDevice device;
  EXPECT_EQ(Run(device), ProgramResult::Programmed);
  const sim::SessionResult session = device.Finish();

  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"Reset QVR before proceding", "Programming ok"}));
  EXPECT_EQ(feedback.messages.back(), ResultMessage(ProgramResult::Programmed));
  EXPECT_TRUE(session.ok()) << testing::PrintToString(session.violations);
  EXPECT_EQ(session.wire, FullSession(1));
  EXPECT_EQ(session.image, Bytes(images.ProgramImage->begin(), images.ProgramImage->end()));
  EXPECT_FALSE(downloader.ComPort1.Connected());
}

TEST_F(ProgrammingRun, ProgressFollowsKernelBytesAndProgramBlocks) {
  test::SimulatedDevice device;
  ASSERT_EQ(Run(device), ProgramResult::Programmed);
  EXPECT_EQ(feedback.maxima, (std::vector<int>{1024, 32768}));
  ASSERT_EQ(feedback.positions.size(), 1024u + 1 + 256 + 1);
  EXPECT_EQ(feedback.positions[0], 1);
  EXPECT_EQ(feedback.positions[1023], 1024);
  EXPECT_EQ(feedback.positions[1024], 0);
  // Blank blocks advance the bar too.
  EXPECT_EQ(feedback.positions[1025], 128);
  EXPECT_EQ(feedback.positions[1024 + 256], 32768);
  EXPECT_EQ(feedback.positions.back(), 0);
}

TEST_F(ProgrammingRun, ThirdProbeAnsweredIsEnough) {
  test::SimulatedDevice device({.answerProbe = 3});
  EXPECT_EQ(Run(device), ProgramResult::Programmed);
  EXPECT_EQ(device.Finish().wire, FullSession(3));
}

TEST_F(ProgrammingRun, BlankImageSendsOnlyTheEndRecord) {
  images.ProgramImage->fill(0xFF);
  test::SimulatedDevice device;
  EXPECT_EQ(Run(device), ProgramResult::Programmed);
  EXPECT_EQ(device.Finish().wire,
            test::Concat({test::Probes(1), test::SyncAndKernel(*images.KernelImage),
                          test::EndRecordBytes()}));
  EXPECT_EQ(feedback.positions[feedback.positions.size() - 2], 32768);
}

TEST_F(ProgrammingRun, RecordChecksumIsTheTwosComplement) {
  images.ProgramImage->fill(0xFF);
  for (std::size_t i = 0; i < 128; ++i) (*images.ProgramImage)[0x1000 + i] = static_cast<std::uint8_t>(i + 1);
  test::SimulatedDevice device;
  ASSERT_EQ(Run(device), ProgramResult::Programmed);
  const Bytes wire = device.Finish().wire;
  const std::string record(wire.end() - 13 - 268, wire.end() - 13);
  EXPECT_EQ(record.substr(0, 9), ":80100000");
  EXPECT_EQ(record.substr(265), "30\r");
}

TEST_F(ProgrammingRun, MissingKernelSendsTheBlankImage) {
  images.KernelImage->fill(0xFF);
  test::SimulatedDevice device;
  ASSERT_EQ(Run(device), ProgramResult::Programmed);
  EXPECT_EQ(device.Finish().kernel, Bytes(1024, 0xFF));
}

struct FailureCase {
  std::string name;
  sim::SimOptions device;
  ProgramResult result;
  bool portStaysOpen;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class FailingDevice : public ProgrammingRun, public testing::WithParamInterface<FailureCase> {};

TEST_P(FailingDevice, EndsWithOneMessage) {
  const FailureCase& c = GetParam();
  test::SimulatedDevice device(c.device);
  EXPECT_EQ(Run(device), c.result);
  device.Finish();
  ASSERT_EQ(feedback.messages.size(), 2u);
  EXPECT_EQ(feedback.messages[1], ResultMessage(c.result));
  EXPECT_EQ(downloader.ComPort1.Connected(), c.portStaysOpen);
  if (!feedback.positions.empty()) {
    EXPECT_EQ(feedback.positions.back(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Devices, FailingDevice,
    testing::Values(FailureCase{"SyncUnanswered", {.syncReply = std::nullopt}, ProgramResult::NoResponse, true},
                    FailureCase{"SyncAnsweredWithZero", {.syncReply = 0x00}, ProgramResult::IllegalResponse, true},
                    FailureCase{"KernelStalls", {.kernelStall = 500}, ProgramResult::NoResponse, true},
                    FailureCase{"EraseFails", {.eraseReply = 0x55}, ProgramResult::EraseError, true},
                    FailureCase{"RecordRefused", {.recordReplies = {{1, 0x15}}}, ProgramResult::ProgrammingError,
                                false},
                    FailureCase{"RecordUnanswered", {.recordReplies = {{2, std::nullopt}}},
                                ProgramResult::NoAcknowledge, false}),
    [](const auto& testCase) { return testCase.param.name; });

TEST_F(ProgrammingRun, SilentDeviceCostsFiveProbes) {
  test::SimulatedDevice device({.answerProbe = 0});
  EXPECT_EQ(Run(device), ProgramResult::NoResponse);
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"Reset QVR before proceding", "No response from QVR"}));
  EXPECT_EQ(device.Finish().wire, test::Probes(5));
  EXPECT_TRUE(downloader.ComPort1.Connected());
}

TEST_F(ProgrammingRun, KernelStallLeavesProgressAtTheByteThatFailed) {
  test::SimulatedDevice device({.kernelStall = 500});
  EXPECT_EQ(Run(device), ProgramResult::NoResponse);
  ASSERT_GE(feedback.positions.size(), 2u);
  EXPECT_EQ(feedback.positions[feedback.positions.size() - 2], 501);
  EXPECT_EQ(feedback.positions.back(), 0);
}

TEST_F(ProgrammingRun, RefusedRecordStopsTheStreamButNotTheEndRecord) {
  test::SimulatedDevice device({.recordReplies = {{1, 0x15}}});
  EXPECT_EQ(Run(device), ProgramResult::ProgrammingError);
  EXPECT_EQ(device.Finish().wire,
            test::Concat({test::Probes(1), test::SyncAndKernel(*images.KernelImage),
                          test::DataRecord(*images.ProgramImage, 0x0000), test::EndRecordBytes()}));
}

TEST_F(ProgrammingRun, AnUnaskedAcknowledgeDoesNotPassForARecordsAnswer) {
  (*images.ProgramImage)[0x10FF] = 0xFF;  // one record only: its refusal is the last word
  test::SimulatedDevice device({.strayByte = 0x06, .recordReplies = {{1, 0x15}}});
  EXPECT_EQ(Run(device), ProgramResult::ProgrammingError);
}

TEST_F(ProgrammingRun, AFailedSyncLeavesThePortOpenForTheNextPress) {
  {
    test::SimulatedDevice device({.syncReply = 0x00});
    EXPECT_EQ(Run(device), ProgramResult::IllegalResponse);
    device.Finish();
  }
  test::SimulatedDevice device;
  EXPECT_EQ(Run(device), ProgramResult::Programmed);
  EXPECT_EQ(device.Finish().wire, FullSession(1));
}

TEST_F(ProgrammingRun, HangUpMidTransferIsOnePortErrorMessage) {
  test::SimulatedDevice device({.hangupAfterRecord = 1});
  EXPECT_EQ(Run(device), ProgramResult::PortFailure);
  ASSERT_EQ(feedback.messages.size(), 2u);
  const Message& message = feedback.messages[1];
  EXPECT_EQ(message.caption, "COM Error");
  EXPECT_EQ(message.icon, MessageIcon::Error);
  EXPECT_NE(message.text.find(device.Path()), std::string::npos) << message.text;
  EXPECT_NE(message.text.find("hung up"), std::string::npos) << message.text;
  EXPECT_FALSE(downloader.ComPort1.Connected());
  EXPECT_EQ(feedback.positions.back(), 0);
}

TEST_F(ProgrammingRun, NoFileLoadedTouchesNoPort) {
  images.FileLoaded = false;
  downloader.ComPort1.SetPort("/nonexistent/tty");
  EXPECT_EQ(downloader.ProgramDevice(), ProgramResult::NoFileLoaded);
  EXPECT_EQ(feedback.messages, (std::vector<Message>{ResultMessage(ProgramResult::NoFileLoaded)}));
  EXPECT_EQ(feedback.messages[0].caption, "File error");
}

TEST_F(ProgrammingRun, PortThatDoesNotOpenIsReportedAfterTheResetNotice) {
  downloader.ComPort1.SetPort("/nonexistent/tty");
  EXPECT_EQ(downloader.ProgramDevice(), ProgramResult::CannotOpenPort);
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"Reset QVR before proceding", "Cannot open COM port"}));
  EXPECT_NE(downloader.ComPort1.OpenError().find("/nonexistent/tty"), std::string::npos);
}

TEST_F(ProgrammingRun, InterruptClosesThePort) {
  std::atomic<bool> interrupt{false};
  struct InterruptAtKernel : test::RecordingFeedback {
    std::atomic<bool>* flag;
    void SetProgressMax(int) override { flag->store(true); }
  } interrupting;
  interrupting.flag = &interrupt;
  Downloader interrupted(images, interrupting);
  interrupted.SetInterruptFlag(&interrupt);
  test::SimulatedDevice device;
  interrupted.ComPort1.SetPort(device.Path());
  EXPECT_EQ(interrupted.ProgramDevice(), ProgramResult::Interrupted);
  EXPECT_FALSE(interrupted.ComPort1.Connected());
  EXPECT_EQ(device.Finish().kernel.size(), 0u);
}

}  // namespace
}  // namespace qvr
