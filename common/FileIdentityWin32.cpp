/*
 * Gets a file's identity on Windows from its volume serial number and file index, read through a
 * handle opened with no access rights, which Win32Handle closes on return.
 */
#include <windows.h>

#include "common/FileIdentity.h"
#include "common/Win32Handle.h"
#include "common/Win32Text.h"

namespace qvr {

// Folders open too (backup semantics), and nothing is locked meanwhile.
std::optional<FileIdentity> IdentityOf(const std::string& name) {
  const Win32Handle file(::CreateFileW(WideFromUtf8(name).c_str(), 0,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION information{};
  if (!file.IsOpen() || !::GetFileInformationByHandle(file.Get(), &information)) return std::nullopt;
  // The index comes as two 32-bit halves: the high half is shifted up by 32 and ORed with the low
  // one to form one 64-bit number.
  return FileIdentity{
      information.dwVolumeSerialNumber,
      (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
}

}  // namespace qvr
