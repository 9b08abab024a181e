#include <windows.h>

#include "common/Win32Text.h"
#include "ports/DeviceIdentity.h"

namespace qvr {

// The device a DOS name ("COM3") stands for in the system's name space.
std::optional<std::string> SerialDeviceIdentity(const std::string& device) {
  wchar_t target[512];
  if (::QueryDosDeviceW(WideFromUtf8(device).c_str(), target, static_cast<DWORD>(std::size(target))) == 0) {
    return std::nullopt;
  }
  return Utf8FromWide(target);
}

}  // namespace qvr
