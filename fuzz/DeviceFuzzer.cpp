// libFuzzer entry: any bytes as the script of a hostile device that the host
// programs through a pseudo-terminal.
#include <QCoreApplication>
#include <cstddef>
#include <cstdint>

#include "DeviceCheck.h"
#include "Faults.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // The serial port relies on Qt's application object, as in the programs.
  static QCoreApplication application(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qvr::fuzz::AbortOnFaults(qvr::fuzz::CheckDeviceSession({data, size}));
  return 0;
}
