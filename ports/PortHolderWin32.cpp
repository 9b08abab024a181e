/*
 * Asks the Windows Restart Manager which process has a port's device open, so that an "in use"
 * message can name it. RestartManagerSession starts a session on construction and ends it on
 * destruction. FindPortHolder registers the device in that session, asks for the processes using
 * it, and takes the first one. PortInUseMessage falls back to a text naming no process when
 * nothing is found.
 */
#include <windows.h>
// After windows.h, which it needs.
#include <restartmanager.h>

#include <array>

#include "common/Win32Text.h"
#include "ports/PortHolder.h"

namespace qvr {

namespace {

// One Restart Manager session, ended when done.
class RestartManagerSession {
 public:
  RestartManagerSession() {
    wchar_t key[CCH_RM_SESSION_KEY + 1] = {};
    // On failure handle_ is set back to NoSession, so the destructor ends nothing and operator
    // bool reports false.
    if (::RmStartSession(&handle_, 0, key) != ERROR_SUCCESS) handle_ = NoSession;
  }
  ~RestartManagerSession() {
    if (handle_ != NoSession) ::RmEndSession(handle_);
  }
  RestartManagerSession(const RestartManagerSession&) = delete;
  RestartManagerSession& operator=(const RestartManagerSession&) = delete;

  explicit operator bool() const { return handle_ != NoSession; }
  DWORD Get() const { return handle_; }

 private:
  static constexpr DWORD NoSession = 0xFFFFFFFF;
  DWORD handle_ = NoSession;
};

}  // namespace

// The Restart Manager knows which process holds a file; for a port it may
// not, and then the holder stays unknown.
std::optional<PortHolder> FindPortHolder(const std::string& device) {
  const RestartManagerSession session;
  if (!session) return std::nullopt;
  const std::wstring path = L"\\\\.\\" + WideFromUtf8(device);
  const wchar_t* files[] = {path.c_str()};
  if (::RmRegisterResources(session.Get(), 1, files, 0, nullptr, 0, nullptr) != ERROR_SUCCESS) return {};
  std::array<RM_PROCESS_INFO, 4> holders{};
  UINT needed = 0;
  // count goes in as the array's capacity and comes back as the number of entries filled in. A
  // longer list makes RmGetList fail, and the holder then stays unknown.
  UINT count = static_cast<UINT>(holders.size());
  DWORD reasons = 0;
  if (::RmGetList(session.Get(), &needed, &count, holders.data(), &reasons) != ERROR_SUCCESS || count == 0) {
    return std::nullopt;
  }
  // Only the first holder listed is named.
  return PortHolder{static_cast<pid_t>(holders[0].Process.dwProcessId), Utf8FromWide(holders[0].strAppName)};
}

std::string PortInUseMessage(const std::string& port, const std::string& device) {
  const auto holder = FindPortHolder(device);
  if (!holder) return port + " is in use by another program";
  return port + " is in use by process " + std::to_string(holder->pid) + " (" + holder->name + ")";
}

}  // namespace qvr
