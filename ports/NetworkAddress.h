#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qvr {

// How the bytes of the line travel to a serial device server.
enum class NetworkProtocol {
  Raw,      // tcp://, socket://: the server already runs the line at 9600 8N1
  Rfc2217,  // rfc2217://: Telnet with the COM port option sets up the line
};

struct NetworkAddress {
  NetworkProtocol protocol = NetworkProtocol::Raw;
  std::string host;  // without the brackets of an IPv6 address
  std::uint16_t port = 0;
};

// True when `name` starts with one of the network schemes, so that no local
// device of that name is looked for.
bool NamesNetworkPort(const std::string& name);
// The protocol the scheme of `name` stands for, well formed or not; nothing
// when it names no network port.
std::optional<NetworkProtocol> NetworkProtocolOf(const std::string& name);

// "tcp://HOST:PORT", "socket://HOST:PORT" or "rfc2217://HOST:PORT", with an
// IPv6 host in brackets and a port from 1 to 65535. Returns nullopt and says
// what is wrong in `error` for anything else.
std::optional<NetworkAddress> ParseNetworkAddress(const std::string& name, std::string& error);

// "HOST:PORT", or "[HOST]:PORT" for an IPv6 host.
std::string HostAndPort(const NetworkAddress& address);

}  // namespace qvr
