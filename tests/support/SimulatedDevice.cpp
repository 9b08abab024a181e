#include "tests/support/SimulatedDevice.h"

namespace qvr::test {

namespace {
sim::SimOptions Quiet(sim::SimOptions options) {
  options.quiet = true;
  return options;
}
}  // namespace

SimulatedDevice::SimulatedDevice(sim::SimOptions options) : simulator_(Quiet(std::move(options)), log_) {
  session_ = std::async(std::launch::async,
                        [this, stop = stop_.get_token()] { return simulator_.RunSession(pty_, stop); });
}

SimulatedDevice::~SimulatedDevice() {
  if (session_.valid()) Finish();
}

sim::SessionResult SimulatedDevice::Finish() {
  using namespace std::chrono_literals;
  // A session that ended on its own has its result ready at once; one still
  // waiting for the host (a failed run) is stopped.
  if (session_.wait_for(200ms) != std::future_status::ready) stop_.request_stop();
  return session_.get();
}

}  // namespace qvr::test
