/*
 * Shuts both directions of a socket, ignoring negative descriptors.
 */
#include <sys/socket.h>

#include "record/Watchdog.h"

namespace qvr::record {

void CutSocket(int socket) {
  if (socket >= 0) ::shutdown(socket, SHUT_RDWR);
}

}  // namespace qvr::record
