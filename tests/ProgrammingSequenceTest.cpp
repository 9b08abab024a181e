// Whole programming runs against a simulated device on a pseudo-terminal,
// checked byte for byte on the wire.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>
#include <utility>

#include "common/FileDescriptor.h"
#include "download/Downloader.h"
#include "download/ProgramMessages.h"
#include "download/ProgramRecords.h"
#include "download/WireTotals.h"
#include "tests/support/ExpectedWire.h"
#include "tests/support/RecordingFeedback.h"
#include "tests/support/SRecords.h"
#include "tests/support/SimulatedDevice.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestImages.h"

namespace qvr {
namespace {

using test::Bytes;
using Clock = std::chrono::steady_clock;

// Lengths on the wire: the kernel, a data record, the end record, and what a
// host sends before the first data record when the first probe is answered.
constexpr std::size_t KernelBytes = 1024;
// A data record is 268 bytes: its checksum and CR start at offset 265, as
// RecordChecksumIsTheTwosComplement reads them.
constexpr std::size_t DataRecordBytes = 268;
constexpr std::size_t EndRecordBytes = 13;
// 1 + 1 + 2 + 1024 = 1028 bytes. HoldAfterByte counts from here to reach the first byte of a
// record.
constexpr std::size_t BeforeFirstRecord = 1 + 1 + 2 + KernelBytes;
// 256 blocks of 128 bytes make the 32768 that the program progress counts up to.
constexpr int ProgramBlocks = 256;

// The numbers and texts of the device's protocol, written out here rather
// than taken from the code under test.
const Message ResetNotice{"Reset QVR before proceding", "QVR Info", MessageIcon::Information};
const Message KernelMissing{"Can not load 'Velkor.a20'", "File error", MessageIcon::Error};
const Message NoFile{"No file loaded", "File error", MessageIcon::Error};
const Message PortClosed{"Cannot open COM port", "COM Error", MessageIcon::Error};
const Message NoResponse{"No response from QVR", "QVR Error", MessageIcon::Error};
const Message Illegal{"Illegal response from QVR", "QVR Error", MessageIcon::Error};
const Message EraseFailed{"Erase error", "QVR Error", MessageIcon::Error};
const Message Ok{"Programming ok", "QVR Info", MessageIcon::Information};
const Message Refused{"Programming error", "QVR error", MessageIcon::Error};
const Message NoAck{"No response from target", "QVR error", MessageIcon::Error};
// The time-outs, in milliseconds, that the host is expected to report for each kind of wait.
constexpr int ProbeWaitMs = 1000;
constexpr int KernelByteWaitMs = 100;
constexpr int EraseWaitMs = 10000;
constexpr int RecordWaitMs = 10000;

// Every wait the host gave up on: the time-out it reported, and how long it
// really waited since it last sent a byte or received one.
struct Wait {
  int reportedMs;
  // Measured from the last byte sent or received, or from the previous time-out, up to the moment
  // the host reported this one.
  double waitedMs;
};

// Watches the wire; can hold the host after its Nth byte until a byte the
// device sent unasked has reached the host's side of the line, so that a
// test knows the byte is there before the host looks.
class WireWatch : public WireObserver {
 public:
  // When holdAfter is 0 there is no hold: sent_ is at least 1 after the increment, so it can never
  // equal 0.
  void Sent(std::uint8_t) override {
    last_ = Clock::now();
    if (++sent_ == holdAfter && lineFd != -1) {
      pollfd entry{lineFd, POLLIN, 0};
      // Blocks the host's thread for up to 5 s, until the watch descriptor has a byte to read.
      EXPECT_EQ(::poll(&entry, 1, 5000), 1) << "the device's unasked byte did not come";
    }
  }
  void Received(std::uint8_t) override {
    last_ = Clock::now();
    ++received;
  }
  // Resets the clock, so the next wait is measured from this time-out and not from the last byte.
  void TimedOut(int timeoutMs) override {
    waits.push_back({timeoutMs, std::chrono::duration<double, std::milli>(Clock::now() - last_).count()});
    last_ = Clock::now();
  }

  std::size_t holdAfter = 0;
  int lineFd = -1;
  std::size_t received = 0;
  std::vector<Wait> waits;

 private:
  std::size_t sent_ = 0;
  Clock::time_point last_ = Clock::now();
};

class ProgrammingRun : public testing::Test {
 protected:
  // Byte 0 and byte 0x10FF lie in the blocks at 0x0000 and 0x1080, so two data records go out. The
  // test image is taken to be 0xFF everywhere else.
  void SetUp() override {
    (*images.ProgramImage)[0x0000] = 0x4C;
    (*images.ProgramImage)[0x10FF] = 0x00;  // the only byte of its block
  }

  // The same downloader and watch serve every run in a test, so counts and waits add up across
  // runs.
  ProgramResult Run(test::SimulatedDevice& device) {
    downloader.ComPort1.SetPort(device.Path());
    downloader.SetWireObserver(&watch);
    return downloader.ProgramDevice();
  }

  // Holds the host after its `count`th byte until the device's unasked byte
  // has reached the host's side of `device`'s line.
  void HoldAfterByte(std::size_t count, const test::SimulatedDevice& device) {
    // Opened without blocking, so only the poll in WireWatch decides how long the host is held.
    watchFd.Reset(::open(device.Path().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    ASSERT_TRUE(watchFd.IsOpen());
    watch.lineFd = watchFd.Get();
    watch.holdAfter = count;
  }

  // The byte-for-byte stream the host sends in a good run: the probes, the sync and kernel, both
  // data records and the end record.
  Bytes FullSession(int probes) const {
    const Image& program = *images.ProgramImage;
    return test::Concat({test::Probes(probes), test::SyncAndKernel(*images.KernelImage),
                         test::DataRecord(program, 0x0000), test::DataRecord(program, 0x1080),
                         test::EndRecordBytes()});
  }

  // The members are built in the order written here, and the downloader holds the port, images and
  // feedback above it, so they must come first.
  Images images = test::LoadedImages();
  test::RecordingFeedback feedback;
  ComPort comPort{WireLine};
  Downloader downloader{comPort, images, feedback};
  WireWatch watch;
  FileDescriptor watchFd;
};

TEST_F(ProgrammingRun, ProgramsTheDeviceAndClosesThePort) {
  test::SimulatedDevice device;
  EXPECT_EQ(Run(device), ProgramResult::Programmed);
  const sim::SessionResult session = device.Finish();

  EXPECT_EQ(feedback.messages, (std::vector<Message>{ResetNotice, Ok}));
  EXPECT_TRUE(session.Ok()) << testing::PrintToString(session.violations);
  EXPECT_EQ(session.wire, FullSession(1));
  EXPECT_EQ(session.image, Bytes(images.ProgramImage->begin(), images.ProgramImage->end()));
  EXPECT_FALSE(downloader.ComPort1.Connected());
}

TEST_F(ProgrammingRun, ProgressFollowsKernelBytesAndProgramBlocks) {
  test::SimulatedDevice device;
  ASSERT_EQ(Run(device), ProgramResult::Programmed);
  // One maximum for the kernel's bytes and one for the program's bytes.
  EXPECT_EQ(feedback.maxima, (std::vector<int>{1024, 32768}));
  // One position a kernel byte, 0, one a program block, 0.
  ASSERT_EQ(feedback.positions.size(), KernelBytes + 1 + ProgramBlocks + 1);
  EXPECT_EQ(feedback.positions[0], 1);
  EXPECT_EQ(feedback.positions[KernelBytes - 1], 1024);
  EXPECT_EQ(feedback.positions[KernelBytes], 0);
  // Blank blocks advance the bar too.
  EXPECT_EQ(feedback.positions[KernelBytes + 1], 128);
  EXPECT_EQ(feedback.positions[KernelBytes + ProgramBlocks], 32768);
  EXPECT_EQ(feedback.positions.back(), 0);
}

TEST_F(ProgrammingRun, ThirdProbeAnsweredIsEnough) {
  // The first two probes go unanswered, so three probes appear on the wire.
  test::SimulatedDevice device({.answerProbe = 3});
  EXPECT_EQ(Run(device), ProgramResult::Programmed);
  EXPECT_EQ(device.Finish().wire, FullSession(3));
}

TEST_F(ProgrammingRun, BlankImageSendsOnlyTheEndRecord) {
  // With every byte blank, there is no data record, yet the bar still reaches 32768 before it goes
  // back to 0.
  images.ProgramImage->fill(0xFF);
  test::SimulatedDevice device;
  EXPECT_EQ(Run(device), ProgramResult::Programmed);
  EXPECT_EQ(device.Finish().wire, test::Concat({test::Probes(1), test::SyncAndKernel(*images.KernelImage),
                                                test::EndRecordBytes()}));
  EXPECT_EQ(feedback.positions[feedback.positions.size() - 2], 32768);
}

// The totals that the benchmark, --check and the latency advice quote are
// what a whole download puts on the line.
TEST_F(ProgrammingRun, WireTotalsAreWhatADownloadPutsOnTheLine) {
  test::SimulatedDevice device;
  ASSERT_EQ(Run(device), ProgramResult::Programmed);
  const sim::SessionResult session = device.Finish();
  // Two data records, as SetUp arranged. Each figure has to match what the device and the watch
  // counted.
  const WireTotals totals = WireTotalsFor(CountDataRecords(*images.ProgramImage));
  EXPECT_EQ(totals.dataRecords, 2u);
  EXPECT_EQ(totals.hostBytes, session.wire.size());
  EXPECT_EQ(totals.answers, watch.received);
  EXPECT_EQ(totals.lineBytes, session.wire.size() + watch.received);
  // Answers during the kernel: 2 + 1024 = 1026.
  EXPECT_EQ(totals.kernelAnswers, 2 + KernelBytes);
  EXPECT_EQ(totals.drains, 3u) << "before the CR of each data record and of the end record";
  // 2 * (268 + 1) + 13 = 551 bytes.
  EXPECT_EQ(totals.programLineBytes, 2 * (DataRecordBytes + 1) + EndRecordBytes);
}

TEST_F(ProgrammingRun, RecordChecksumIsTheTwosComplement) {
  images.ProgramImage->fill(0xFF);
  // Only the block at 0x1000 holds data, so its record is the last one before the end record. Its
  // header reads as the length 0x80, the address 0x1000 and the type 00.
  for (std::size_t i = 0; i < 128; ++i) (*images.ProgramImage)[0x1000 + i] = static_cast<std::uint8_t>(i + 1);
  test::SimulatedDevice device;
  ASSERT_EQ(Run(device), ProgramResult::Programmed);
  const Bytes wire = device.Finish().wire;
  // The last data record comes just before the end record.
  const auto recordEnd = wire.end() - EndRecordBytes;
  const std::string record(recordEnd - DataRecordBytes, recordEnd);
  EXPECT_EQ(record.substr(0, 9), ":80100000");
  // The bytes 1..128 sum to 8256, which is 0x2040. Adding 0x80 + 0x10 gives 0x20D0. The low byte
  // is D0, and 0x100 - 0xD0 = 0x30, so the checksum is "30", followed by CR.
  EXPECT_EQ(record.substr(265), "30\r");
}

struct FailureCase {
  std::string name;
  sim::SimOptions device;
  ProgramResult result;
  Message message;
  // std::nullopt when the run ended on a reply rather than on a wait that ran out.
  std::optional<int> timeoutMs;  // the wait that ended the run
  // In these cases, failures up to the erase result leave the port open, and failures on a record
  // close it.
  bool portStaysOpen;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class FailingDevice : public ProgrammingRun, public testing::WithParamInterface<FailureCase> {};

// Each case must produce the reset notice followed by exactly one message, and it must bring the
// bar back to 0 if the bar had moved.
TEST_P(FailingDevice, EndsWithOneMessageAfterTheRightWait) {
  const FailureCase& c = GetParam();
  test::SimulatedDevice device(c.device);
  EXPECT_EQ(Run(device), c.result);
  device.Finish();
  EXPECT_EQ(feedback.messages, (std::vector<Message>{ResetNotice, c.message}));
  EXPECT_EQ(downloader.ComPort1.Connected(), c.portStaysOpen);
  if (!feedback.positions.empty()) {
    EXPECT_EQ(feedback.positions.back(), 0);
  }
  if (!c.timeoutMs) {
    EXPECT_TRUE(watch.waits.empty());
    return;
  }
  ASSERT_FALSE(watch.waits.empty());
  EXPECT_EQ(watch.waits.back().reportedMs, *c.timeoutMs);
  // Generous bounds: the machine may be busy, but a wait of the wrong size shows.
  EXPECT_GE(watch.waits.back().waitedMs, *c.timeoutMs * 0.9);
  EXPECT_LE(watch.waits.back().waitedMs, *c.timeoutMs * 1.5 + 2000);
}

INSTANTIATE_TEST_SUITE_P(Devices, FailingDevice,
                         testing::Values(FailureCase{"SyncUnanswered",
                                                     {.syncReply = std::nullopt},
                                                     ProgramResult::NoResponse,
                                                     NoResponse,
                                                     ProbeWaitMs,
                                                     true},
                                         FailureCase{"SyncAnsweredWithZero",
                                                     {.syncReply = 0x00},
                                                     ProgramResult::IllegalResponse,
                                                     Illegal,
                                                     std::nullopt,
                                                     true},
                                         FailureCase{"KernelStalls",
                                                     {.kernelStall = 500},
                                                     ProgramResult::NoResponse,
                                                     NoResponse,
                                                     KernelByteWaitMs,
                                                     true},
                                         FailureCase{"EraseUnanswered",
                                                     {.eraseReply = std::nullopt},
                                                     ProgramResult::NoResponse,
                                                     NoResponse,
                                                     EraseWaitMs,
                                                     true},
                                         FailureCase{"EraseFails",
                                                     {.eraseReply = 0x55},
                                                     ProgramResult::EraseError,
                                                     EraseFailed,
                                                     std::nullopt,
                                                     true},
                                         FailureCase{"RecordRefused",
                                                     {.recordReplies = {{1, 0x15}}},
                                                     ProgramResult::ProgrammingError,
                                                     Refused,
                                                     std::nullopt,
                                                     false},
                                         FailureCase{"RecordUnanswered",
                                                     {.recordReplies = {{2, std::nullopt}}},
                                                     ProgramResult::NoAcknowledge,
                                                     NoAck,
                                                     RecordWaitMs,
                                                     false}),
                         [](const auto& testCase) { return testCase.param.name; });

// Five unanswered probes of 1000 ms each. The port stays open for the next try.
TEST_F(ProgrammingRun, SilentDeviceCostsFiveProbes) {
  test::SimulatedDevice device({.answerProbe = 0});
  EXPECT_EQ(Run(device), ProgramResult::NoResponse);
  EXPECT_EQ(feedback.messages, (std::vector<Message>{ResetNotice, NoResponse}));
  EXPECT_EQ(device.Finish().wire, test::Probes(5));
  ASSERT_EQ(watch.waits.size(), 5u);
  for (const Wait& wait : watch.waits) {
    EXPECT_EQ(wait.reportedMs, ProbeWaitMs);
    EXPECT_GE(wait.waitedMs, ProbeWaitMs * 0.9);
  }
  EXPECT_TRUE(downloader.ComPort1.Connected());
}

TEST_F(ProgrammingRun, KernelStallLeavesProgressAtTheByteThatFailed) {
  test::SimulatedDevice device({.kernelStall = 500});
  EXPECT_EQ(Run(device), ProgramResult::NoResponse);
  ASSERT_GE(feedback.positions.size(), 2u);
  // With kernelStall at 500, the last nonzero position is 501, and then the bar goes back to 0.
  EXPECT_EQ(feedback.positions[feedback.positions.size() - 2], 501);
  EXPECT_EQ(feedback.positions.back(), 0);
}

// After record 1 is refused, record 2 is not sent, but the end record still is.
TEST_F(ProgrammingRun, RefusedRecordStopsTheStreamButNotTheEndRecord) {
  test::SimulatedDevice device({.recordReplies = {{1, 0x15}}});
  EXPECT_EQ(Run(device), ProgramResult::ProgrammingError);
  EXPECT_EQ(device.Finish().wire,
            test::Concat({test::Probes(1), test::SyncAndKernel(*images.KernelImage),
                          test::DataRecord(*images.ProgramImage, 0x0000), test::EndRecordBytes()}));
}

// A byte the device sends unasked, or a second answer to a record, is never
// taken for a record's answer; the run ends out of step, naming the byte.
struct UnaskedCase {
  std::string name;
  sim::SimOptions device;
  bool twoRecords;
  // For example, BeforeFirstRecord + 1 = 1029 holds the host after the first byte of record 1, and
  // adding DataRecordBytes gives 1297, the first byte of record 2.
  std::size_t holdAfter;  // bytes the host sends before the unasked byte must have reached it; 0: none
  std::string where;
  int recordsSent;
};

void PrintTo(const UnaskedCase& c, std::ostream* out) { *out << c.name; }

class UnaskedByte : public ProgrammingRun, public testing::WithParamInterface<UnaskedCase> {};

TEST_P(UnaskedByte, EndsOutOfStepNeverInProgrammingOk) {
  const UnaskedCase& c = GetParam();
  // Clearing byte 0x10FF leaves only the block at 0x0000, so there is a single data record.
  if (!c.twoRecords) (*images.ProgramImage)[0x10FF] = 0xFF;
  test::SimulatedDevice device(c.device);
  if (c.holdAfter != 0) HoldAfterByte(c.holdAfter, device);
  EXPECT_EQ(Run(device), ProgramResult::OutOfStep);
  const sim::SessionResult session = device.Finish();

  ASSERT_EQ(feedback.messages.size(), 2u);
  const Message& message = feedback.messages[1];
  EXPECT_EQ(message.caption, "QVR error");
  EXPECT_EQ(message.icon, MessageIcon::Error);
  EXPECT_EQ(message.text.substr(0, 18), "Programming error\n") << message.text;
  // The message names the byte as 06, followed by where in the run it came.
  EXPECT_NE(message.text.find("06 " + c.where), std::string::npos) << message.text;
  EXPECT_FALSE(downloader.ComPort1.Connected());
  EXPECT_FALSE(session.Ok()) << "the device agrees the run went wrong";
  // The device counts how many records actually arrived before the run ended.
  EXPECT_EQ(session.recordsReceived, c.recordsSent);
  EXPECT_EQ(session.phase, sim::SessionPhase::End) << "the end record still went out";
}

INSTANTIATE_TEST_SUITE_P(
    Devices, UnaskedByte,
    testing::Values(
        UnaskedCase{"AcknowledgeWithTheEraseResult",
                    {.strayByte = 0x06, .recordReplies = {{1, 0x15}}},
                    false,
                    0,
                    "after the erase result",
                    0},
        UnaskedCase{"AcknowledgeWhileARecordArrivesBeforeARefusal",
                    {.strayInRecord = {{1, 0x06}}, .recordReplies = {{1, 0x15}}},
                    false,
                    BeforeFirstRecord + 1,
                    "while record 1 was sent",
                    1},
        UnaskedCase{"AcknowledgeWhileARecordArrivesBeforeAnother",
                    {.strayInRecord = {{2, 0x06}}},
                    true,
                    BeforeFirstRecord + DataRecordBytes + 1,
                    "while record 2 was sent",
                    2},
        UnaskedCase{"DoubleAcknowledgeThenARefusal",
                    {.recordReplies = {{2, 0x15}}, .doubleAckGapMs = 0},
                    true,
                    0,
                    "after record 1",
                    1},
        UnaskedCase{"DoubleAcknowledgeOfTheOnlyRecord", {.doubleAckGapMs = 0}, false, 0, "after record 1", 1},
        UnaskedCase{"DoubleAcknowledgeOfEveryRecord", {.doubleAckGapMs = 0}, true, 0, "after record 1", 1}),
    [](const auto& testCase) { return testCase.param.name; });

// Replies to probes that came after the host's wait are no answer to a later byte.
TEST_F(ProgrammingRun, ProbeRepliesOneByteLateStillProgramTheDevice) {
  // Each probe's reply arrives only when the host sends its next byte. After two probes the reply
  // to the first comes, and the session is the full one.
  test::SimulatedDevice device({.probeReplyOnNextByte = true});
  EXPECT_EQ(Run(device), ProgramResult::Programmed);
  const sim::SessionResult session = device.Finish();
  EXPECT_TRUE(session.Ok()) << sim::Describe(session);
  EXPECT_EQ(session.wire, FullSession(2));
  EXPECT_EQ(session.image, Bytes(images.ProgramImage->begin(), images.ProgramImage->end()));
}

// As measured on a device: each probe answered 1.05 s after it came. The
// second probe's reply comes while the kernel is on the line.
TEST_F(ProgrammingRun, ProbeRepliesJustAfterTheWaitStillProgramTheDevice) {
  // Each reply comes 50 ms after the host's 1000 ms probe wait has run out, at 9600 baud, with a
  // 2.5 s erase.
  test::SimulatedDevice device({.probeReplyDelayMs = 1050, .eraseDelayMs = 2500, .baud = 9600});
  EXPECT_EQ(Run(device), ProgramResult::Programmed);
  const sim::SessionResult session = device.Finish();
  EXPECT_TRUE(session.Ok()) << sim::Describe(session);
  EXPECT_EQ(session.image, Bytes(images.ProgramImage->begin(), images.ProgramImage->end()));
}

// A device that needed several probes may still send their replies late, and
// each has the value of the probe reply that came. A byte of another value
// where AA is awaited is the device's own answer: reported as soon as it is
// read, named, with no wait run out, and nothing after it makes it a success.
// So is any erase result, the probe reply's value (00) included: the kernel
// outlasts every late probe reply.
struct AnswerCase {
  std::string name;
  sim::SimOptions device;
  ProgramResult result;
  Message message;
  // The byte that LastRun reports as the device's reply.
  std::uint8_t reply;
};

void PrintTo(const AnswerCase& c, std::ostream* out) { *out << c.name; }

class AnswerAfterUnansweredProbes : public ProgrammingRun, public testing::WithParamInterface<AnswerCase> {};

// Only the two unanswered probes' waits may run out. The wire must be a prefix of three probes
// plus the sync and kernel.
TEST_P(AnswerAfterUnansweredProbes, IsReportedAsSoonAsItIsRead) {
  const AnswerCase& c = GetParam();
  test::SimulatedDevice device(c.device);
  EXPECT_EQ(Run(device), c.result);
  EXPECT_EQ(feedback.messages, (std::vector<Message>{ResetNotice, c.message}));
  EXPECT_EQ(downloader.LastRun().reply, c.reply) << "the byte that came, for the line that helps";
  ASSERT_EQ(watch.waits.size(), 2u) << "only the two unanswered probes' waits ran out";
  EXPECT_EQ(watch.waits.back().reportedMs, ProbeWaitMs);
  const Bytes wire = device.Finish().wire;
  const Bytes upToTheEraseResult = test::Concat({test::Probes(3), test::SyncAndKernel(*images.KernelImage)});
  ASSERT_LE(wire.size(), upToTheEraseResult.size()) << "nothing was sent after the erase result";
  EXPECT_TRUE(std::equal(wire.begin(), wire.end(), upToTheEraseResult.begin()));
}

INSTANTIATE_TEST_SUITE_P(Faults, AnswerAfterUnansweredProbes,
                         testing::Values(AnswerCase{"EraseFailureThenAStrayAA",
                                                    {.answerProbe = 3, .eraseReply = 0x55, .strayByte = 0xAA},
                                                    ProgramResult::EraseError,
                                                    EraseFailed,
                                                    0x55},
                                         AnswerCase{"EraseFailure",
                                                    {.answerProbe = 3, .eraseReply = 0x55},
                                                    ProgramResult::EraseError,
                                                    EraseFailed,
                                                    0x55},
                                         AnswerCase{"EraseFailureLikeTheProbeReplyThenAStrayAA",
                                                    {.answerProbe = 3, .eraseReply = 0x00, .strayByte = 0xAA},
                                                    ProgramResult::EraseError,
                                                    EraseFailed,
                                                    0x00},
                                         AnswerCase{"EraseFailureLikeTheProbeReply",
                                                    {.answerProbe = 3, .eraseReply = 0x00},
                                                    ProgramResult::EraseError,
                                                    EraseFailed,
                                                    0x00},
                                         AnswerCase{"WrongSyncReply",
                                                    {.answerProbe = 3, .syncReply = 0x12},
                                                    ProgramResult::IllegalResponse,
                                                    Illegal,
                                                    0x12}),
                         [](const auto& testCase) { return testCase.param.name; });

// Paced at the line's rate, the kernel outlasts the late probe reply, which
// comes among the kernel bytes' echoes. Taken for an echo, it would shift
// them by one, and the last kernel byte's echo, AA, would pass for the erase
// result while the device still erases.
TEST_F(ProgrammingRun, ProbeRepliesLateDuringAPacedKernelStillProgramTheDevice) {
  (*images.KernelImage)[KernelBytes - 1] = 0xAA;
  // The last kernel byte is made 0xAA, so that an echo shifted by one would look like the erase
  // result.
  test::SimulatedDevice device({.probeReplyDelayMs = 1050, .eraseDelayMs = 300, .baud = 9600});
  EXPECT_EQ(Run(device), ProgramResult::Programmed);
  const sim::SessionResult session = device.Finish();
  EXPECT_TRUE(session.Ok()) << sim::Describe(session) << testing::PrintToString(session.violations);
  EXPECT_EQ(session.image, Bytes(images.ProgramImage->begin(), images.ProgramImage->end()));
}

// On a busy machine the host may look for a reply only after its wait has
// ended; a reply that came in time still counts.
TEST_F(ProgrammingRun, AReplyThatCameInTimeCountsWhenTheHostLooksLate) {
  // Sleeps 1.5 s on the first Waiting call only; std::exchange clears `late` so later calls do not
  // sleep.
  struct LateToLook : test::RecordingFeedback {
    void Waiting() override {
      if (std::exchange(late, false)) std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    }
    bool late = true;
  } lateToLook;
  ComPort lateHostPort{WireLine};
  Downloader lateHost(lateHostPort, images, lateToLook);
  // The reply comes after 200 ms, well inside the 1000 ms wait, but the host only looks after 1500
  // ms.
  test::SimulatedDevice device({.probeReplyDelayMs = 200});
  lateHost.ComPort1.SetPort(device.Path());
  EXPECT_EQ(lateHost.ProgramDevice(), ProgramResult::Programmed);
  EXPECT_EQ(device.Finish().wire, FullSession(1));
}

// A zero sync reply is still wrong after three probes, even though it could look like a late probe
// reply.
TEST_F(ProgrammingRun, AWrongSyncReplyAfterUnansweredProbesIsStillIllegal) {
  test::SimulatedDevice device({.answerProbe = 3, .syncReply = 0x00});
  EXPECT_EQ(Run(device), ProgramResult::IllegalResponse);
  EXPECT_EQ(feedback.messages, (std::vector<Message>{ResetNotice, Illegal}));
}

// Whatever a failed kernel load left in the image is no kernel.
class BrokenKernel : public ProgrammingRun, public testing::WithParamInterface<const char*> {};

// The three kinds: no file, a directory under the kernel's name, and a file built from SRecord and
// S9 around a hand-written line. Each must leave the kernel unloaded.
TEST_P(BrokenKernel, SendsNothingAndSaysSo) {
  test::TempDir dir;
  const std::string kind = GetParam();
  std::filesystem::path kernel = dir.Path() / "Velkor.a20";
  if (kind == "directory") std::filesystem::create_directory(kernel);
  if (kind == "half-loaded") {
    dir.Write("Velkor.a20", test::SRecord(1, 0xF780, {1, 2, 3}) + "S1050300ABCD00\n" + test::S9());
  }
  // Initialize reports the missing kernel once, and ProgramDevice reports it again, which gives
  // the two messages.
  images.Initialize(feedback, kernel.string());
  images.ProgramImage->fill(0xFF);
  (*images.ProgramImage)[0] = 0x4C;
  // A program is marked as loaded, so the run gets past the file check and reaches the kernel
  // check.
  images.FileLoaded = true;
  test::SimulatedDevice device;

  EXPECT_EQ(Run(device), ProgramResult::KernelNotLoaded);
  EXPECT_EQ(feedback.messages, (std::vector<Message>{KernelMissing, KernelMissing}))
      << "start-up, then Program";
  EXPECT_FALSE(downloader.ComPort1.Connected());
  // No byte is sent and no progress is set up before the kernel check fails.
  EXPECT_TRUE(device.Finish().wire.empty());
  EXPECT_TRUE(feedback.maxima.empty());
}

INSTANTIATE_TEST_SUITE_P(Kernels, BrokenKernel, testing::Values("missing", "directory", "half-loaded"),
                         [](const auto& kind) {
                           std::string name = kind.param;
                           // Test names in googletest may contain only letters, digits and
                           // underscores, so "half-loaded" becomes "halfloaded".
                           std::erase(name, '-');
                           return name;
                         });

TEST_F(ProgrammingRun, NoFileLoadedComesBeforeTheKernelCheck) {
  // With neither a program nor a kernel loaded, only the missing file is reported.
  images.FileLoaded = false;
  images.KernelLoaded = false;
  downloader.ComPort1.SetPort("/nonexistent/tty");
  EXPECT_EQ(downloader.ProgramDevice(), ProgramResult::NoFileLoaded);
  EXPECT_EQ(feedback.messages, (std::vector<Message>{NoFile}));
}

// The same downloader is used again: a failed sync leaves the port open, and the next run on a
// fresh device still does a full session.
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
  // The device hangs up after record 1. The one port message names the device's path and says it
  // hung up.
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
  // The port path does not exist, yet no port error appears, because nothing was opened.
  downloader.ComPort1.SetPort("/nonexistent/tty");
  EXPECT_EQ(downloader.ProgramDevice(), ProgramResult::NoFileLoaded);
  EXPECT_EQ(feedback.messages, (std::vector<Message>{NoFile}));
}

TEST_F(ProgrammingRun, PortThatDoesNotOpenIsReportedAfterTheResetNotice) {
  downloader.ComPort1.SetPort("/nonexistent/tty");
  EXPECT_EQ(downloader.ProgramDevice(), ProgramResult::CannotOpenPort);
  EXPECT_EQ(feedback.messages, (std::vector<Message>{ResetNotice, PortClosed}));
  // The reason the port could not open is kept, and it includes the path.
  EXPECT_NE(downloader.ComPort1.OpenError().find("/nonexistent/tty"), std::string::npos);
}

TEST_F(ProgrammingRun, InterruptClosesThePort) {
  std::atomic<bool> interrupt{false};
  struct InterruptAtKernel : test::RecordingFeedback {
    std::atomic<bool>* flag;
    // The flag is set on the first progress report, which comes before any kernel byte reaches the
    // device.
    void ShowProgress(const Progress&) override { flag->store(true); }
  } interrupting;
  interrupting.flag = &interrupt;
  ComPort interruptedPort{WireLine};
  Downloader interrupted(interruptedPort, images, interrupting);
  interrupted.SetInterruptFlag(&interrupt);
  test::SimulatedDevice device;
  interrupted.ComPort1.SetPort(device.Path());
  EXPECT_EQ(interrupted.ProgramDevice(), ProgramResult::Interrupted);
  EXPECT_FALSE(interrupted.ComPort1.Connected());
  // The device recorded no kernel byte, and the port is closed.
  EXPECT_EQ(device.Finish().kernel.size(), 0u);
}

}  // namespace
}  // namespace qvr
