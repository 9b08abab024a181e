// libFuzzer entry: any bytes as a program file for the S-record loader.
#include <cstddef>
#include <cstdint>

#include "fuzz/Faults.h"
#include "fuzz/LoaderCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qvr::fuzz::AbortOnFaults(qvr::fuzz::CheckLoadHexFile({data, size}));
  return 0;
}
