#pragma once

#include <QString>

namespace qvr::station {

// The line engineer's PIN, which a locked job asks before it is changed or
// another is opened: kept in the station's settings as a key derived from it
// with PBKDF2-HMAC-SHA256 and a random salt, never as itself.
bool HasEngineerPin();
void SetEngineerPin(const QString& pin);
// Compared in constant time.
bool IsEngineerPin(const QString& pin);

// A PIN has this many characters at least.
inline constexpr int ShortestPin = 4;

}  // namespace qvr::station
