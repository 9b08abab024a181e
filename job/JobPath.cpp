#include "job/JobPath.h"

#include <QString>
#include <algorithm>
#include <cctype>
#include <string_view>
#include <vector>

namespace qvr {

namespace {

// A path taken apart: where it starts, and the names after that.
struct SplitPath {
  std::string
      root;  // "": relative; "/" (Posix); "C:\", "\\server\share\", or "\" for the current drive (Windows)
  std::vector<std::string> names;
  bool verbatim = false;  // a path this style cannot take apart, kept exactly as written
};

bool IsSeparator(char c, PathStyle style) { return c == '/' || (style == PathStyle::Windows && c == '\\'); }

// The names of `text`, each '/' or '\' a separator (a relative path may come
// from either system), or only those of `style` for an absolute one.
std::vector<std::string> Names(std::string_view text, bool bothSeparators, PathStyle style) {
  std::vector<std::string> names;
  std::string name;
  for (const char c : std::string(text) + '/') {
    if (!IsSeparator(c, bothSeparators ? PathStyle::Windows : style)) {
      name += c;
      continue;
    }
    if (!name.empty() && name != ".") names.push_back(name);
    name.clear();
  }
  return names;
}

bool HasDrive(std::string_view text) {
  return text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':';
}

bool StartsShare(std::string_view text) {
  return text.size() >= 2 && IsSeparator(text[0], PathStyle::Windows) &&
         IsSeparator(text[1], PathStyle::Windows);
}

// "\\server\share\rest": the share is the root. `prefix` ("\\?\UNC\") is kept in it.
SplitPath SplitShare(std::string_view rest, const std::string& prefix) {
  std::vector<std::string> names = Names(rest, true, PathStyle::Windows);
  if (names.size() < 2) return {.verbatim = true};
  SplitPath split{.root = prefix + names[0] + "\\" + names[1] + "\\"};
  split.names.assign(names.begin() + 2, names.end());
  return split;
}

SplitPath SplitWindows(std::string_view text) {
  // Win32's own prefix for long paths: "\\?\C:\..." and "\\?\UNC\server\share\...".
  if (text.starts_with("\\\\?\\")) {
    const std::string_view rest = text.substr(4);
    if (rest.starts_with("UNC\\")) return SplitShare(rest.substr(4), "\\\\?\\UNC\\");
    if (!HasDrive(rest) || rest.size() < 3 || rest[2] != '\\') return {.verbatim = true};
    return {.root = "\\\\?\\" + std::string(rest.substr(0, 2)) + "\\",
            .names = Names(rest.substr(3), true, PathStyle::Windows)};
  }
  if (StartsShare(text)) return SplitShare(text.substr(2), "\\\\");
  if (HasDrive(text)) {
    // "C:name" is relative to the drive's current folder, which only the shell knows.
    if (text.size() < 3 || !IsSeparator(text[2], PathStyle::Windows)) return {.verbatim = true};
    return {.root = std::string(text.substr(0, 2)) + "\\",
            .names = Names(text.substr(3), true, PathStyle::Windows)};
  }
  const bool rooted = !text.empty() && IsSeparator(text[0], PathStyle::Windows);
  return {.root = rooted ? "\\" : "", .names = Names(text, true, PathStyle::Windows)};
}

SplitPath SplitPosix(std::string_view text) {
  if (text.starts_with('/')) return {.root = "/", .names = Names(text, false, PathStyle::Posix)};
  // A drive or a share means nothing here: the path stays as written, and
  // the job's check says that its file cannot be read.
  if (HasDrive(text) || text.starts_with("\\\\")) return {.verbatim = true};
  return {.names = Names(text, true, PathStyle::Posix)};
}

SplitPath Split(std::string_view text, PathStyle style) {
  return style == PathStyle::Windows ? SplitWindows(text) : SplitPosix(text);
}

// `..` and what it undoes worked out; never above the root.
std::vector<std::string> Normal(const std::vector<std::string>& names) {
  std::vector<std::string> normal;
  for (const std::string& name : names) {
    if (name != "..") {
      normal.push_back(name);
    } else if (!normal.empty()) {
      normal.pop_back();
    }
  }
  return normal;
}

std::string Joined(const std::vector<std::string>& names, char separator) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : std::string(1, separator)) + name;
  return text;
}

char SeparatorOf(PathStyle style) { return style == PathStyle::Windows ? '\\' : '/'; }

// Windows names a file in any case: "C:\Jobs" and "c:\jobs" are one folder.
bool SameName(const std::string& a, const std::string& b, PathStyle style) {
  if (style == PathStyle::Posix) return a == b;
  return QString::compare(QString::fromStdString(a), QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

}  // namespace

PathStyle HostPathStyle() {
#ifdef _WIN32
  return PathStyle::Windows;
#else
  return PathStyle::Posix;
#endif
}

std::string JoinJobPath(const std::string& folder, const std::string& path, PathStyle style) {
  if (path.empty()) return path;
  SplitPath split = Split(path, style);
  if (split.verbatim) return path;
  if (split.root.empty() || split.root == "\\") {
    SplitPath base = Split(folder, style);
    if (base.verbatim) return folder + SeparatorOf(style) + Joined(split.names, SeparatorOf(style));
    if (split.root.empty()) {
      base.names.insert(base.names.end(), split.names.begin(), split.names.end());
      split.names = std::move(base.names);
    }
    // "\" alone stands for the root of the folder's drive or share.
    split.root = base.root;
  }
  return split.root + Joined(Normal(split.names), SeparatorOf(style));
}

std::string RelativeJobPath(const std::string& path, const std::string& folder, PathStyle style) {
  const SplitPath file = Split(path, style);
  const SplitPath base = Split(folder, style);
  if (file.verbatim || base.verbatim || file.root.empty() || !SameName(file.root, base.root, style))
    return path;
  const std::vector<std::string> names = Normal(file.names);
  const std::vector<std::string> baseNames = Normal(base.names);
  if (names.size() <= baseNames.size()) return path;
  const bool inside = std::equal(baseNames.begin(), baseNames.end(), names.begin(),
                                 [style](const auto& a, const auto& b) { return SameName(a, b, style); });
  if (!inside) return path;
  return Joined(
      std::vector<std::string>(names.begin() + static_cast<std::ptrdiff_t>(baseNames.size()), names.end()),
      '/');
}

}  // namespace qvr
