// Several devices programmed at once, as on a production bench: one
// Downloader per device, each on its own thread and port, all reading one
// Images. Each device must get exactly the program and each download its own
// result, whatever the others do.
#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "download/Downloader.h"
#include "download/ProgramMessages.h"
#include "download/ProgramRecords.h"
#include "download/Wire.h"
#include "tests/support/ExpectedWire.h"
#include "tests/support/RecordingFeedback.h"
#include "tests/support/SimulatedDevice.h"
#include "tests/support/TestImages.h"

namespace qvr {
namespace {

using Clock = std::chrono::steady_clock;
using test::Bytes;

constexpr std::size_t Devices = 4;
constexpr std::size_t FaultyDevice = 1;  // neither the first thread started nor the last

struct Outcome {
  std::string port;
  ProgramResult result = ProgramResult::PortFailure;
  std::vector<Message> messages;
  Clock::duration duration{};
  sim::SessionResult session;
};

// Runs on the download's own thread, which owns the port from open to close.
Outcome Download(const Images& images, const std::string& port, const std::atomic<bool>* interrupt) {
  Outcome outcome;
  test::RecordingFeedback feedback;
  ComPort comPort{WireLine};
  Downloader downloader(comPort, images, feedback);
  downloader.ComPort1.SetPort(port);
  downloader.SetInterruptFlag(interrupt);
  const auto start = Clock::now();
  outcome.result = downloader.ProgramDevice();
  outcome.duration = Clock::now() - start;
  outcome.messages = feedback.messages;
  return outcome;
}

// One download per device, all started together and each on a QThread, as
// the serial port needs a thread with Qt's event dispatcher. Results come
// back through futures, whose hand-over ThreadSanitizer can follow.
std::vector<Outcome> DownloadAtOnce(const Images& images, const std::vector<sim::SimOptions>& devices,
                                    const std::atomic<bool>* interrupt = nullptr) {
  std::vector<std::unique_ptr<test::SimulatedDevice>> simulated;
  std::vector<std::future<Outcome>> downloads;
  std::vector<std::unique_ptr<QThread>> threads;
  for (const sim::SimOptions& device : devices) {
    simulated.push_back(std::make_unique<test::SimulatedDevice>(device));
    std::promise<Outcome> outcome;
    downloads.push_back(outcome.get_future());
    threads.emplace_back(QThread::create(
        [&images, port = simulated.back()->Path(), interrupt, outcome = std::move(outcome)]() mutable {
          outcome.set_value(Download(images, port, interrupt));
        }));
  }
  for (const auto& thread : threads) thread->start();
  for (const auto& thread : threads) thread->wait();
  std::vector<Outcome> outcomes;
  for (std::size_t i = 0; i < devices.size(); ++i) {
    outcomes.push_back(downloads[i].get());
    outcomes.back().port = simulated[i]->Path();
    outcomes.back().session = simulated[i]->Finish();
  }
  return outcomes;
}

Images TestImages() {
  Images images = test::LoadedImages();
  // Eight records spread over the image, with blank blocks between them.
  for (std::size_t block = 0; block < 8; ++block) {
    for (std::size_t i = 0; i < BlockSize; ++i) {
      (*images.ProgramImage)[block * 3 * BlockSize + i] = static_cast<std::uint8_t>(block * 31 + i);
    }
  }
  return images;
}

Bytes FullWire(const Images& images) {
  std::vector<Bytes> parts{test::Probes(1), test::SyncAndKernel(*images.KernelImage)};
  for (std::size_t offset = 0; offset < ImageSize; offset += BlockSize) {
    if (!IsBlankBlock(*images.ProgramImage, offset))
      parts.push_back(test::DataRecord(*images.ProgramImage, offset));
  }
  parts.push_back(test::EndRecordBytes());
  Bytes wire;
  for (const Bytes& part : parts) wire.insert(wire.end(), part.begin(), part.end());
  return wire;
}

std::vector<std::string> Texts(const std::vector<Message>& messages) {
  std::vector<std::string> texts;
  for (const Message& message : messages) texts.push_back(message.text);
  return texts;
}

struct BenchCase {
  std::string name;
  sim::SimOptions faulty;  // the device at FaultyDevice; the others answer everything
  ProgramResult result;
  std::string message;  // part of the faulty download's closing message
  int recordsReceived;  // by the faulty device
  bool othersFinishFirst;
};

void PrintTo(const BenchCase& c, std::ostream* out) { *out << c.name; }

class SeveralDevices : public testing::TestWithParam<BenchCase> {
 protected:
  std::vector<Outcome> Run() {
    std::vector<sim::SimOptions> devices(Devices);
    devices[FaultyDevice] = GetParam().faulty;
    return DownloadAtOnce(images, devices);
  }

  const Images images = TestImages();
};

TEST_P(SeveralDevices, EachDeviceGetsTheProgramAndEachDownloadItsOwnResult) {
  const BenchCase& c = GetParam();
  const std::vector<Outcome> outcomes = Run();
  const Bytes program(images.ProgramImage->begin(), images.ProgramImage->end());
  for (std::size_t i = 0; i < Devices; ++i) {
    SCOPED_TRACE("device " + std::to_string(i));
    const Outcome& outcome = outcomes[i];
    if (i == FaultyDevice) {
      EXPECT_EQ(outcome.result, c.result);
      ASSERT_EQ(outcome.messages.size(), 2u);
      EXPECT_NE(outcome.messages[1].text.find(c.message), std::string::npos) << outcome.messages[1].text;
      EXPECT_EQ(outcome.session.recordsReceived, c.recordsReceived);
      // A port error names the port, and it must be this download's own.
      if (c.result == ProgramResult::PortFailure) {
        EXPECT_TRUE(outcome.messages[1].text.starts_with(outcome.port + ": ")) << outcome.messages[1].text;
      }
      continue;
    }
    EXPECT_EQ(outcome.result, ProgramResult::Programmed);
    EXPECT_EQ(Texts(outcome.messages),
              (std::vector<std::string>{"Reset QVR before proceding", "Programming ok"}));
    EXPECT_TRUE(outcome.session.Ok()) << testing::PrintToString(outcome.session.violations);
    EXPECT_EQ(outcome.session.image, program);
    EXPECT_EQ(outcome.session.wire, FullWire(images));
    // Not a speed target: only that a device that keeps its download waiting holds up no other.
    if (c.othersFinishFirst) {
      EXPECT_LT(outcome.duration, outcomes[FaultyDevice].duration);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Bench, SeveralDevices,
    testing::Values(
        BenchCase{"AllGood", {}, ProgramResult::Programmed, "Programming ok", 8, false},
        BenchCase{"OneRefusesARecord",
                  {.recordReplies = {{2, 0x15}}},
                  ProgramResult::ProgrammingError,
                  "Programming error",
                  2,
                  false},
        BenchCase{"OneHangsUp", {.hangupAfterRecord = 2}, ProgramResult::PortFailure, "hung up", 2, false},
        BenchCase{
            "OneIsSilent", {.answerProbe = 0}, ProgramResult::NoResponse, "No response from QVR", 0, true}),
    [](const auto& testCase) { return testCase.param.name; });

// One Ctrl-C ends every download on the bench.
TEST(SeveralDevicesInterrupted, OneFlagStopsEveryDownload) {
  using namespace std::chrono_literals;
  const Images images = TestImages();
  // Slow replies keep every download busy with the kernel when the flag is raised.
  const std::vector<sim::SimOptions> devices(Devices, sim::SimOptions{.replyDelayMs = 5});
  std::atomic<bool> interrupt{false};
  const std::jthread user([&interrupt] {
    std::this_thread::sleep_for(300ms);
    interrupt = true;
  });
  for (const Outcome& outcome : DownloadAtOnce(images, devices, &interrupt)) {
    EXPECT_EQ(outcome.result, ProgramResult::Interrupted) << outcome.port;
    EXPECT_EQ(Texts(outcome.messages), std::vector<std::string>{"Reset QVR before proceding"})
        << outcome.port;
    EXPECT_LT(outcome.session.kernel.size(), KernelSize) << outcome.port;
  }
}

}  // namespace
}  // namespace qvr
