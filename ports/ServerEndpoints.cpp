#include "ports/PortError.h"
#include "ports/Socket.h"

namespace qvr {

std::vector<std::string> ServerEndpoints(const PortAddress& port) {
  std::vector<std::string> endpoints;
  try {
    const AddressList list = ResolveServer(port);
    for (const addrinfo* entry = list.get(); entry; entry = NextAddress(entry))
      endpoints.push_back(AddressBytes(entry));
  } catch (const PortError&) {
    // A host that cannot be resolved is known by its name alone.
  }
  return endpoints;
}

}  // namespace qvr
