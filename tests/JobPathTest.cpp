// A job's paths as Linux and Windows spell them: read from the job's folder
// whichever system wrote the job, and written so that the other reads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "job/JobPath.h"

namespace qvr {
namespace {

// One row of the JoinJobPath table, in which joined is compared as an exact string, so the
// separators and letter case it spells are part of what is checked.
struct JoinCase {
  const char* label;
  PathStyle style;
  const char* folder;  // the job file's folder
  const char* path;    // as the job holds it
  const char* joined;  // the file it stands for
};

// Test parameters are printed with this overload, found by argument-dependent lookup, so a failure
// names the row by its label and does not dump the struct's bytes.
void PrintTo(const JoinCase& c, std::ostream* out) { *out << c.label; }

class JobPathJoin : public testing::TestWithParam<JoinCase> {};

// The folder, the stored path and the expected result all use the row's style, so one test body
// covers both systems.
TEST_P(JobPathJoin, StandsForTheFileFromTheJobsFolder) {
  EXPECT_EQ(JoinJobPath(GetParam().folder, GetParam().path, GetParam().style), GetParam().joined);
}

// Short aliases keep each table row on one or two lines.
constexpr PathStyle Posix = PathStyle::Posix;
constexpr PathStyle Windows = PathStyle::Windows;

// Posix rows treat '\\' as a separator: "./kernels/../..\\shared" from /srv/bench drops ".",
// cancels kernels, climbs to /srv, giving /srv/shared. Climbing stops at "/", and a drive or share
// path is kept verbatim. Windows rows turn '/' into '\\' and keep the drive letter's case. A
// leading single '\\' means the root of the folder's drive or share, and \\server\share is a floor
// that ".." cannot pass. The generator turns each label into the test name, so labels must be
// unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Paths, JobPathJoin,
    testing::Values(
        JoinCase{"PosixRelative", Posix, "/srv/bench", "fw/door.a20", "/srv/bench/fw/door.a20"},
        JoinCase{"PosixRelativeWrittenOnWindows", Posix, "/srv/bench", "fw\\door.a20",
                 "/srv/bench/fw/door.a20"},
        JoinCase{"PosixUpAndHere", Posix, "/srv/bench", "./kernels/../..\\shared/Velkor.a20",
                 "/srv/shared/Velkor.a20"},
        JoinCase{"PosixAbsolute", Posix, "/srv/bench", "/opt/qvr//Velkor.a20", "/opt/qvr/Velkor.a20"},
        JoinCase{"PosixNeverAboveTheRoot", Posix, "/srv", "../../../door.a20", "/door.a20"},
        JoinCase{"PosixKeepsAWindowsDrive", Posix, "/srv/bench", "C:\\Firmware\\door.a20",
                 "C:\\Firmware\\door.a20"},
        JoinCase{"PosixKeepsAShare", Posix, "/srv/bench", "\\\\lab-server\\fw\\door.a20",
                 "\\\\lab-server\\fw\\door.a20"},
        JoinCase{"PosixEmpty", Posix, "/srv/bench", "", ""},
        JoinCase{"WindowsRelative", Windows, "C:\\Bench", "fw\\door.a20", "C:\\Bench\\fw\\door.a20"},
        JoinCase{"WindowsRelativeWrittenOnLinux", Windows, "C:\\Bench", "fw/door.a20",
                 "C:\\Bench\\fw\\door.a20"},
        JoinCase{"WindowsFolderWithSlashes", Windows, "C:/Bench/line 2", "door.a20",
                 "C:\\Bench\\line 2\\door.a20"},
        JoinCase{"WindowsUp", Windows, "C:\\Bench\\jobs", "..\\fw/.\\door.a20", "C:\\Bench\\fw\\door.a20"},
        JoinCase{"WindowsDrive", Windows, "C:\\Bench", "D:\\Firmware\\door.a20", "D:\\Firmware\\door.a20"},
        JoinCase{"WindowsDriveWithSlashes", Windows, "C:\\Bench", "d:/Firmware/door.a20",
                 "d:\\Firmware\\door.a20"},
        JoinCase{"WindowsRootOfTheJobsDrive", Windows, "E:\\Bench", "\\Firmware\\door.a20",
                 "E:\\Firmware\\door.a20"},
        JoinCase{"WindowsShare", Windows, "C:\\Bench", "\\\\lab-server\\fw\\rev C\\door.a20",
                 "\\\\lab-server\\fw\\rev C\\door.a20"},
        JoinCase{"WindowsShareWithSlashes", Windows, "C:\\Bench", "//lab-server/fw/door.a20",
                 "\\\\lab-server\\fw\\door.a20"},
        JoinCase{"WindowsRelativeOnAShare", Windows, "\\\\lab-server\\fw\\jobs", "..\\door.a20",
                 "\\\\lab-server\\fw\\door.a20"},
        JoinCase{"WindowsNeverAboveTheShare", Windows, "\\\\lab-server\\fw", "..\\..\\door.a20",
                 "\\\\lab-server\\fw\\door.a20"},
        JoinCase{"WindowsRootOfTheJobsShare", Windows, "\\\\lab-server\\fw\\jobs", "\\door.a20",
                 "\\\\lab-server\\fw\\door.a20"},
        JoinCase{"WindowsLongPath", Windows, "C:\\Bench", "\\\\?\\C:\\Firmware\\door.a20",
                 "\\\\?\\C:\\Firmware\\door.a20"},
        JoinCase{"WindowsDriveRelativeStaysAsWritten", Windows, "C:\\Bench", "D:door.a20", "D:door.a20"}),
    [](const auto& c) { return std::string(c.param.label); });

// The reverse of a JoinCase: path is the absolute file, and relative is what RelativeJobPath must
// write for it.
struct RelativeCase {
  const char* label;
  PathStyle style;
  const char* folder;
  const char* path;      // absolute, as the program holds it
  const char* relative;  // as the job file holds it
};

void PrintTo(const RelativeCase& c, std::ostream* out) { *out << c.label; }

// Each row is checked two ways: the exact text written, and that joining it back names the same
// file.
class JobPathRelative : public testing::TestWithParam<RelativeCase> {};

// One file's names compared as its system compares them.
std::string Folded(std::string path, PathStyle style) {
  // Only Windows compares names without regard to case. The byte goes through unsigned char
  // because std::tolower is undefined for negative values. Posix names are returned unchanged.
  if (style == PathStyle::Windows)
    std::ranges::transform(path, path.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return path;
}

TEST_P(JobPathRelative, IsWrittenSoThatEitherSystemReadsIt) {
  const RelativeCase& c = GetParam();
  const std::string relative = RelativeJobPath(c.path, c.folder, c.style);
  // Expected text is exact, so a row fixes both the '/' separator and the case the path itself
  // used, such as "FW".
  EXPECT_EQ(relative, c.relative);
  // Both sides are folded because the relative form keeps the folder's own spelling. In
  // WindowsInAnyCase, "FW/door.a20" joins to C:\Bench\FW\door.a20, while the absolute
  // c:\BENCH\FW\door.a20 stays as it is, and the two are equal only after lower-casing.
  EXPECT_EQ(Folded(JoinJobPath(c.folder, relative, c.style), c.style),
            Folded(JoinJobPath(c.folder, c.path, c.style), c.style))
      << "read back where it was written";
}

// A relative path is written with '/', which the other system reads as its own.
TEST(JobPathMoved, FromLinuxToWindowsAndBack) {
  // On Linux the relative form is "fw/door.a20", and Windows turns its '/' into '\\'.
  const std::string onLinux = RelativeJobPath("/srv/bench/fw/door.a20", "/srv/bench", Posix);
  EXPECT_EQ(JoinJobPath("C:\\Bench", onLinux, Windows), "C:\\Bench\\fw\\door.a20");
  // Windows also writes '/', which a Posix join reads without any conversion.
  const std::string onWindows = RelativeJobPath("C:\\Bench\\fw\\door.a20", "C:\\Bench", Windows);
  EXPECT_EQ(JoinJobPath("/srv/bench", onWindows, Posix), "/srv/bench/fw/door.a20");
}

// Only a path inside the folder becomes relative, and folders are compared whole: /srv/bench2 is
// not under /srv/bench, and on Posix neither is /srv/Bench. On Windows, the drive, the server and
// the folder names match in any case. Anything outside the folder, on another drive or on another
// share is written back absolute, as given.
INSTANTIATE_TEST_SUITE_P(
    Paths, JobPathRelative,
    testing::Values(
        RelativeCase{"PosixInTheFolder", Posix, "/srv/bench", "/srv/bench/door.a20", "door.a20"},
        RelativeCase{"PosixBelow", Posix, "/srv/bench", "/srv/bench/fw/rev C/door.a20", "fw/rev C/door.a20"},
        RelativeCase{"PosixOutside", Posix, "/srv/bench", "/srv/shared/door.a20", "/srv/shared/door.a20"},
        RelativeCase{"PosixAFolderThatStartsTheSame", Posix, "/srv/bench", "/srv/bench2/door.a20",
                     "/srv/bench2/door.a20"},
        RelativeCase{"PosixCaseMatters", Posix, "/srv/bench", "/srv/Bench/door.a20", "/srv/Bench/door.a20"},
        RelativeCase{"WindowsBelow", Windows, "C:\\Bench", "C:\\Bench\\fw\\door.a20", "fw/door.a20"},
        RelativeCase{"WindowsInAnyCase", Windows, "C:\\Bench", "c:\\BENCH\\FW\\door.a20", "FW/door.a20"},
        RelativeCase{"WindowsSlashes", Windows, "C:/Bench", "C:\\Bench\\fw/door.a20", "fw/door.a20"},
        RelativeCase{"WindowsOtherDrive", Windows, "C:\\Bench", "D:\\Bench\\door.a20", "D:\\Bench\\door.a20"},
        RelativeCase{"WindowsOutside", Windows, "C:\\Bench", "C:\\Firmware\\door.a20",
                     "C:\\Firmware\\door.a20"},
        RelativeCase{"WindowsOnAShare", Windows, "\\\\lab-server\\fw", "\\\\LAB-SERVER\\fw\\rev C\\door.a20",
                     "rev C/door.a20"},
        RelativeCase{"WindowsOtherShare", Windows, "\\\\lab-server\\fw", "\\\\lab-server\\old\\door.a20",
                     "\\\\lab-server\\old\\door.a20"}),
    [](const auto& c) { return std::string(c.param.label); });

}  // namespace
}  // namespace qvr
