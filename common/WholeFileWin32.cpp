/*
 * WriteWholeFile fills a temporary file beside the destination, flushes and size-checks it, closes
 * it, then moves it over the destination, deleting it on any failure. AppendWhole writes through
 * the descriptor's handle, locks disk files whole, and cuts them back on failure.
 */
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "common/WholeFile.h"
#include "common/Win32Handle.h"
#include "common/Win32Text.h"

namespace qvr {

namespace {

// The default argument is read at the call, before this body runs, so it holds the error of the
// call that just failed.
bool Fail(std::string& error, DWORD code = ::GetLastError()) {
  error = Win32ErrorText(code);
  return false;
}

bool WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    // WriteFile takes a DWORD count, so the bytes go in chunks of at most 1 GiB.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    if (!::WriteFile(file, bytes.data(), chunk, &written, nullptr)) return false;
    if (written == 0) {
      ::SetLastError(ERROR_DISK_FULL);
      return false;
    }
    bytes.remove_prefix(written);
  }
  return true;
}

// A name of its own beside `name`.
Win32Handle MakeTemporary(const std::wstring& name, std::wstring& temporary) {
  static std::atomic<unsigned> count{0};
  for (int tries = 0; tries < 100; ++tries) {
    // Beside the destination, so that the later move is a rename on one volume.
    temporary = name + L".part-" + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(++count);
    // Share mode 0 and CREATE_NEW: the file is made only if no file has that name, and no one else
    // opens it meanwhile.
    Win32Handle file(::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.IsOpen() || ::GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  return Win32Handle();
}

bool Fill(HANDLE file, std::string_view bytes) {
  LARGE_INTEGER size{};
  if (!WriteAll(file, bytes) || !::FlushFileBuffers(file) || !::GetFileSizeEx(file, &size)) return false;
  if (size.QuadPart == static_cast<LONGLONG>(bytes.size())) return true;
  ::SetLastError(ERROR_WRITE_FAULT);
  return false;
}

}  // namespace

bool WriteWholeFile(const std::string& name, std::string_view bytes, std::string& error) {
  const std::wstring destination = WideFromUtf8(name);
  std::wstring temporary;
  Win32Handle file = MakeTemporary(destination, temporary);
  if (!file.IsOpen()) return Fail(error);
  bool written = Fill(file.Get(), bytes);
  // Kept before Reset, whose CloseHandle may change the last error.
  DWORD reason = ::GetLastError();
  // Closed before the move, since an open handle without delete sharing would stop MoveFileExW.
  file.Reset();
  if (written) {
    written = ::MoveFileExW(temporary.c_str(), destination.c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    reason = ::GetLastError();
  }
  if (written) return true;
  ::DeleteFileW(temporary.c_str());
  return Fail(error, reason);
}

bool AppendWhole(int fd, std::string_view bytes, std::string& error) {
  const HANDLE file = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  LARGE_INTEGER before{};
  if (file == INVALID_HANDLE_VALUE || !::GetFileSizeEx(file, &before)) return Fail(error);
  // A pipe or other non-disk file cannot be cut back, so it takes the bytes without a lock.
  if (::GetFileType(file) != FILE_TYPE_DISK) return WriteAll(file, bytes) || Fail(error);
  OVERLAPPED whole{};
  // The lock covers the largest range, from offset 0, so it holds however long the file grows.
  if (!::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) return Fail(error);
  // The C runtime's append mode lives above the handle: the handle goes to the end itself.
  const bool appended = ::GetFileSizeEx(file, &before) &&
                        ::SetFilePointerEx(file, before, nullptr, FILE_BEGIN) && WriteAll(file, bytes) &&
                        ::FlushFileBuffers(file);
  if (!appended) {
    Fail(error);
    // Cuts the file back to the size read under the lock, taking back any part that went in.
    if (::_chsize_s(fd, before.QuadPart) != 0)
      error += "; what went in could not be taken back: " + std::string(std::strerror(errno));
  }
  ::UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &whole);
  return appended;
}

}  // namespace qvr
