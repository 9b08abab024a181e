#pragma once

#include <cstdint>
#include <memory>

#include "Feedback.h"
#include "Image.h"

namespace qvr {

enum class LoadResult : std::uint8_t {
  Loaded = 0,
  CannotOpen = 1,
  AddressOutOfRange = 2,
  ChecksumError = 3,
};

enum class TransferResult : std::uint8_t {
  Ok = 0,
  NoResponse = 1,
  EraseError = 2,
  ProgrammingError = 3,
};

enum class RxResult : std::uint8_t {
  Received = 0,
  TimeOut = 3,
};

// The tool's working state. Routines report through these and the caller
// reads them right after the call; everything runs on one thread.
inline std::unique_ptr<Image> KernelImage;
inline std::unique_ptr<Image> ProgramImage;
inline bool FileLoaded = false;
inline LoadResult LoadStatus = LoadResult::Loaded;
inline TransferResult TransferStatus = TransferResult::Ok;
inline RxResult RxError = RxResult::Received;

// Allocates both images and loads the kernel file from the current directory.
void Initialize(Feedback& feedback);

// Releases both images.
void Finitialize();

}  // namespace qvr
