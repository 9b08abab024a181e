/*
 * Converts the UTF-8 name to UTF-16 for _wopen, with _O_BINARY for raw bytes and _O_NOINHERIT
 * against child processes.
 */
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include "common/OpenFile.h"
#include "common/Win32Text.h"

namespace qvr {

int OpenFileForReading(const std::string& name) {
  return ::_wopen(WideFromUtf8(name).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

int OpenFileForAppending(const std::string& name) {
  // _S_IREAD | _S_IWRITE makes a new file writable; Windows keeps no other permission bits.
  return ::_wopen(WideFromUtf8(name).c_str(), _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY | _O_NOINHERIT,
                  _S_IREAD | _S_IWRITE);
}

}  // namespace qvr
