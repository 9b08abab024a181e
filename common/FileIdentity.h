#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qvr {

// One file whatever its name: a symbolic link, a second hard link, a path
// through ".." or another spelling of it all come to the same identity.
struct FileIdentity {
  std::uint64_t device = 0;  // POSIX: st_dev; Windows: the volume's serial number
  std::uint64_t file = 0;    // POSIX: st_ino; Windows: the file's index on its volume

  bool operator==(const FileIdentity&) const = default;
};

// The identity of the file `name` (UTF-8) stands for, a link followed;
// nothing when there is no such file.
std::optional<FileIdentity> IdentityOf(const std::string& name);

// The first two of `names` that stand for one file, by identity, or for a
// file not made yet by its folder's identity and its own name; an empty
// name stands for none. Their indexes, or nothing when all differ.
std::optional<std::pair<std::size_t, std::size_t>> SharedFile(const std::vector<std::string>& names);

}  // namespace qvr
