// libFuzzer entry: any bytes as the script of a hostile device that the host
// programs through a pseudo-terminal, or through a network port bridged to it
// when QVR_FUZZ_ROUTE=tcp.
#include <QCoreApplication>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/DeviceCheck.h"
#include "fuzz/Faults.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // The serial port relies on Qt's application object, as in the programs.
  static QCoreApplication application(*argc, *argv);
  return 0;
}

namespace {

qvr::fuzz::DeviceRoute ChosenRoute() {
  const char* route = std::getenv("QVR_FUZZ_ROUTE");
  return route && std::string_view(route) == "tcp" ? qvr::fuzz::DeviceRoute::Tcp
                                                   : qvr::fuzz::DeviceRoute::Serial;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const qvr::fuzz::DeviceRoute route = ChosenRoute();
  qvr::fuzz::AbortOnFaults(qvr::fuzz::CheckDeviceSession({data, size}, route));
  return 0;
}
