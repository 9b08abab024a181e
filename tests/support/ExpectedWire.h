#pragma once

#include <cstdint>
#include <vector>

#include "images/Image.h"

namespace qvr::test {

using Bytes = std::vector<std::uint8_t>;

// What a host must send, written out independently of the code under test.
Bytes Probes(int count);
Bytes SyncAndKernel(const Image& kernel);
Bytes DataRecord(const Image& program, std::size_t offset);
Bytes EndRecordBytes();
Bytes Concat(std::initializer_list<Bytes> parts);

}  // namespace qvr::test
