/*
 * Parses network port names. The Schemes table maps each prefix to a protocol, and SchemeOf
 * returns the first prefix that the name starts with. ParseNetworkAddress strips that prefix,
 * splits the host from the port and checks the port's number. On each failure it leaves a message
 * in error that names the form the scheme expects. HostAndPort builds the text back, putting
 * brackets around a host that has a colon.
 */
#include "ports/NetworkAddress.h"

#include <array>
#include <cctype>
#include <string_view>

namespace qvr {

namespace {

struct Scheme {
  std::string_view prefix;
  NetworkProtocol protocol;
};

constexpr std::array<Scheme, 3> Schemes{{
    {"tcp://", NetworkProtocol::Raw},
    {"socket://", NetworkProtocol::Raw},
    {"rfc2217://", NetworkProtocol::Rfc2217},
}};

const Scheme* SchemeOf(std::string_view name) {
  for (const Scheme& scheme : Schemes) {
    if (name.starts_with(scheme.prefix)) return &scheme;
  }
  return nullptr;
}

// Leading zeros count for nothing: 017001 is 17001, as 00001 is 1.
std::optional<std::uint16_t> ParsePort(std::string_view text) {
  // "017001" becomes "17001". An all-zero "000" finds no other digit, so it stays whole, sums to 0
  // and is refused below.
  const std::size_t digits = text.find_first_not_of('0');
  if (digits != std::string_view::npos && !text.empty()) text.remove_prefix(digits);
  // Five digits at most keeps the sum below 100000, well inside unsigned, before the range check.
  if (text.empty() || text.size() > 5) return std::nullopt;
  unsigned value = 0;
  for (const char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value < 1 || value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

bool IsHostCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
}

// Splits "host:port" or "[v6host]:port"; false when the shape is wrong.
bool SplitHostAndPort(std::string_view rest, std::string_view& host, std::string_view& port) {
  std::size_t colon = 0;
  if (rest.starts_with('[')) {
    const std::size_t close = rest.find(']');
    // The ']' must be followed by a ':'. "[::1]:4001" gives host "::1", with the colon just after
    // the bracket.
    if (close == std::string_view::npos || close + 1 >= rest.size() || rest[close + 1] != ':') return false;
    host = rest.substr(1, close - 1);
    colon = close + 1;
    for (const char c : host) {
      if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return false;
    }
  } else {
    // The last colon splits the text, so "a:b:23" leaves host "a:b", which the character check
    // refuses.
    colon = rest.rfind(':');
    if (colon == std::string_view::npos) return false;
    host = rest.substr(0, colon);
    for (const char c : host) {
      if (!IsHostCharacter(c)) return false;
    }
  }
  // An empty port, as in "host:", is left for ParsePort to refuse.
  port = rest.substr(colon + 1);
  return !host.empty();
}

}  // namespace

bool NamesNetworkPort(const std::string& name) { return SchemeOf(name) != nullptr; }

std::optional<NetworkProtocol> NetworkProtocolOf(const std::string& name) {
  const Scheme* scheme = SchemeOf(name);
  if (scheme == nullptr) return std::nullopt;
  return scheme->protocol;
}

std::optional<NetworkAddress> ParseNetworkAddress(const std::string& name, std::string& error) {
  const Scheme* scheme = SchemeOf(name);
  if (scheme == nullptr) {
    error = name + ": not a network port (use tcp://HOST:PORT or rfc2217://HOST:PORT)";
    return std::nullopt;
  }
  const std::string_view rest = std::string_view(name).substr(scheme->prefix.size());
  std::string_view host;
  std::string_view portText;
  const std::string form = std::string(scheme->prefix) + "HOST:PORT";
  if (!SplitHostAndPort(rest, host, portText)) {
    error = name + ": malformed network port, expected " + form + " (an IPv6 host in brackets)";
    return std::nullopt;
  }
  const std::optional<std::uint16_t> port = ParsePort(portText);
  if (!port) {
    error = name + ": malformed network port, the port must be a number from 1 to 65535";
    return std::nullopt;
  }
  return NetworkAddress{scheme->protocol, std::string(host), *port};
}

std::string HostAndPort(const NetworkAddress& address) {
  // A colon gets into a parsed host only from brackets, so it marks IPv6 and the brackets come
  // back: "[::1]:23".
  const bool v6 = address.host.find(':') != std::string::npos;
  return (v6 ? "[" + address.host + "]" : address.host) + ":" + std::to_string(address.port);
}

}  // namespace qvr
