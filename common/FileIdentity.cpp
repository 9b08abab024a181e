#include "common/FileIdentity.h"

#include <filesystem>

namespace qvr {

namespace {

// Where a name stands: its file, or a file yet to be made in a folder.
struct Place {
  FileIdentity identity;
  std::string name;  // empty for a file that is there

  bool operator==(const Place&) const = default;
};

// Names are UTF-8 on every system.
std::filesystem::path PathOf(const std::string& name) { return std::u8string(name.begin(), name.end()); }

std::string NameOf(const std::filesystem::path& path) {
  const std::u8string name = path.u8string();
  return {name.begin(), name.end()};
}

std::optional<Place> PlaceOf(const std::string& name) {
  if (name.empty()) return std::nullopt;
  if (const auto file = IdentityOf(name)) return Place{*file, ""};
  const std::filesystem::path path = PathOf(name);
  const auto folder = IdentityOf(path.has_parent_path() ? NameOf(path.parent_path()) : ".");
  if (!folder) return Place{{}, NameOf(std::filesystem::absolute(path).lexically_normal())};
  return Place{*folder, NameOf(path.filename())};
}

}  // namespace

std::optional<std::pair<std::size_t, std::size_t>> SharedFile(const std::vector<std::string>& names) {
  std::vector<std::optional<Place>> places;
  for (const std::string& name : names) places.push_back(PlaceOf(name));
  for (std::size_t second = 1; second < places.size(); ++second) {
    for (std::size_t first = 0; first < second; ++first) {
      if (places[first] && places[first] == places[second]) return std::pair{first, second};
    }
  }
  return std::nullopt;
}

}  // namespace qvr
