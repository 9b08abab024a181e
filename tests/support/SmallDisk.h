#pragma once

#include <filesystem>
#include <string>

#include "tests/support/TempDir.h"

namespace qvr::test {

// A tmpfs of its own, small enough to fill: the full disk of a bench, for
// the tests of what the tool does when a write fails for want of space.
// Mounting needs root (CI runs as root); elsewhere a test skips with
// Missing()'s line.
class SmallDisk {
 public:
  // Why no tmpfs can be mounted here, or empty when one can.
  static std::string Missing();

  SmallDisk();
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  const std::filesystem::path& Path() const { return dir_.Path(); }
  // Takes every byte left, so that the next write fails with ENOSPC; new
  // files and folders can still be made.
  void Fill() const;
  // Mounts it again read-only, as read-only media are: nothing can be made or changed on it.
  void MakeReadOnly() const;

 private:
  TempDir dir_;
};

}  // namespace qvr::test
