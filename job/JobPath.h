#pragma once

#include <string>

namespace qvr {

// How a system spells its paths. A job file may come from either: its
// relative paths are read with '\' or '/' on both, and written with '/',
// which both read, so that a job moves between Linux and Windows with its
// files.
enum class PathStyle {
  Posix,    // one root, "/"
  Windows,  // a drive ("C:\"), a share ("\\server\share"), '\' or '/' between names; names in any case
};

// The style of the system this program runs on.
PathStyle HostPathStyle();

// `path` as a job file holds it, taken from `folder` (the job file's own,
// absolute): a relative path from there, `..` and `.` worked out, in the
// style's own separators; an absolute path (a drive, a share, or "/" on
// Windows, which stands for the root of the folder's drive) as it is.
std::string JoinJobPath(const std::string& folder, const std::string& path, PathStyle style);

// How a job file in `folder` holds the absolute `path`: relative with '/'
// when it lies in that folder or below, else as it is.
std::string RelativeJobPath(const std::string& path, const std::string& folder, PathStyle style);

}  // namespace qvr
