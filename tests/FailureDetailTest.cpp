// The line that helps after a failure: it speaks of the kind of port the
// download used, and names only a phase that was announced.
#include <gtest/gtest.h>

#include "run/FailureDetail.h"

namespace qvr::run {
namespace {

// One row of the table: the result and the announced phase given to FailureDetail, the port as
// written and whether it is on the network, then a phrase the detail must contain and one it must
// not.
struct DetailCase {
  const char* name;
  ProgramResult result;
  std::optional<Phase> phase;
  std::string port;
  bool onNetwork;
  std::string says;
  std::string never;
};

// gtest prints a failing parameter through PrintTo, so a failure shows the case's name instead of
// the raw bytes of the struct.
void PrintTo(const DetailCase& c, std::ostream* out) { *out << c.name; }

class Detail : public testing::TestWithParam<DetailCase> {};

TEST_P(Detail, FitsThePortAndThePhase) {
  const DetailCase& c = GetParam();
  const std::string detail =
      FailureDetail(c.result, RunDetail{.phase = c.phase, .onNetwork = c.onNetwork}, c.port);
  // For example, the serial-line case must mention the adapter and cable, and it must never
  // mention a server, which belongs to the network wording.
  EXPECT_NE(detail.find(c.says), std::string::npos) << detail;
  EXPECT_EQ(detail.find(c.never), std::string::npos) << detail;
}

// Instances are named by their name field, so each name must be unique and made only of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Failures, Detail,
    testing::Values(
        DetailCase{"SerialLine", ProgramResult::PortFailure, Phase::Records, "/dev/ttyUSB0", false,
                   "The line failed during \"Program records\": check that the adapter and the cable",
                   "server"},
        DetailCase{"NetworkConnection", ProgramResult::PortFailure, Phase::Records, "tcp://lab-box:7001",
                   true, "The connection to the serial device server failed during \"Program records\"",
                   "adapter"},
        DetailCase{"BeforeTheFirstPhase", ProgramResult::PortFailure, std::nullopt, "rfc2217://lab-box:7001",
                   true, "failed before the probe", "during"},
        DetailCase{"NetworkDeviceSilent", ProgramResult::NoResponse, Phase::Probe, "tcp://lab-box:7001", true,
                   "wired to the serial port that tcp://lab-box:7001 reaches", "is on tcp://"}),
    [](const auto& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace qvr::run
