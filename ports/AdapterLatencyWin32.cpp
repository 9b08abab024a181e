/*
 * Finds an FTDI adapter's latency timer in the Windows registry. ReadAdapterLatency walks each
 * adapter and instance key under FTDIBUS, opens its Device Parameters, and takes the first one
 * that has a LatencyTimer and whose PortName matches the COM name. RegistryKey wraps each open key
 * and closes it when it goes out of scope. The full key path, prefixed with HKEY_LOCAL_MACHINE,
 * becomes the timer file that the advice names.
 */
#include <windows.h>

#include <vector>

#include "common/Win32Text.h"
#include "ports/AdapterLatency.h"

namespace qvr {

namespace {

// Where the FTDI driver keeps each adapter's settings: a key per adapter and
// instance, whose "Device Parameters" name the port and hold the timer.
constexpr wchar_t FtdiAdapters[] = L"SYSTEM\\CurrentControlSet\\Enum\\FTDIBUS";
constexpr wchar_t RegistryRoot[] = L"HKEY_LOCAL_MACHINE\\";

// Owns one read-only registry key. A key that fails to open is held as null, which operator bool
// reports, so callers check it before they read from it.
class RegistryKey {
 public:
  RegistryKey(HKEY parent, const std::wstring& path) {
    if (::RegOpenKeyExW(parent, path.c_str(), 0, KEY_READ, &key_) != ERROR_SUCCESS) key_ = nullptr;
  }
  ~RegistryKey() {
    if (key_) ::RegCloseKey(key_);
  }
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;

  explicit operator bool() const { return key_ != nullptr; }
  HKEY Get() const { return key_; }

  std::vector<std::wstring> SubkeyNames() const {
    std::vector<std::wstring> names;
    wchar_t name[256];
    // Indices count up from 0 until the call fails, which ends the list. The length is reset on
    // each pass because the call overwrites it with the length of the name.
    for (DWORD index = 0;; ++index) {
      DWORD length = static_cast<DWORD>(std::size(name));
      if (::RegEnumKeyExW(key_, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        break;
      names.emplace_back(name, length);
    }
    return names;
  }

  std::optional<std::wstring> Text(const wchar_t* value) const {
    wchar_t text[64];
    DWORD size = sizeof text;
    // The read is restricted to REG_SZ, so a value of another type, or one too long for the
    // buffer, counts as absent.
    if (::RegGetValueW(key_, nullptr, value, RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS) return {};
    return std::wstring(text);
  }

  std::optional<DWORD> Number(const wchar_t* value) const {
    DWORD number = 0;
    DWORD size = sizeof number;
    if (::RegGetValueW(key_, nullptr, value, RRF_RT_REG_DWORD, nullptr, &number, &size) != ERROR_SUCCESS)
      return {};
    return number;
  }

 private:
  HKEY key_ = nullptr;
};

}  // namespace

std::optional<AdapterLatency> ReadAdapterLatency(const std::string& port, const std::string& comName) {
  const RegistryKey adapters(HKEY_LOCAL_MACHINE, FtdiAdapters);
  if (!adapters) return std::nullopt;
  const std::wstring wanted = WideFromUtf8(comName);
  for (const std::wstring& adapter : adapters.SubkeyNames()) {
    const RegistryKey instances(adapters.Get(), adapter);
    for (const std::wstring& instance : instances.SubkeyNames()) {
      const std::wstring path =
          std::wstring(FtdiAdapters) + L"\\" + adapter + L"\\" + instance + L"\\Device Parameters";
      const RegistryKey parameters(HKEY_LOCAL_MACHINE, path);
      // A Device Parameters key that did not open, or that holds no LatencyTimer, yields nothing
      // here.
      const auto timer = parameters ? parameters.Number(L"LatencyTimer") : std::nullopt;
      // A missing PortName compares unequal to the wanted name, so that key is skipped too.
      if (!timer || parameters.Text(L"PortName") != wanted) continue;
      return AdapterLatency{port, static_cast<int>(*timer), Utf8FromWide(RegistryRoot + path)};
    }
  }
  return std::nullopt;
}

std::optional<AdapterLatency> DeviceLatency(const std::string& port, const std::string& device) {
  return ReadAdapterLatency(port, device);
}

std::string LowerTimerAdvice(const AdapterLatency& latency) {
  return "in Device Manager, open the port's Properties, then Port Settings, Advanced, Latency Timer (msec) "
         "(the driver keeps it in " +
         latency.timerFile + ")";
}

}  // namespace qvr
