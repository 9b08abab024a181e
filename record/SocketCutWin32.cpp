#include <winsock2.h>

#include "record/Watchdog.h"

namespace qvr::record {

// libpq hands a Winsock SOCKET out as an int.
void CutSocket(int socket) {
  if (socket >= 0) ::shutdown(static_cast<SOCKET>(socket), SD_BOTH);
}

}  // namespace qvr::record
