#pragma once

#include <QString>
#include <string>

// Text for the report's chart, which is drawn without fonts of its own: a
// viewer picks its sans-serif, so room for a text is estimated generously.
namespace qvr::record {

inline constexpr int FontPx = 11;

// `text` as XML character data; control characters, which XML cannot hold, become '?'.
std::string Escaped(const QString& text);

// "12.5": a coordinate.
std::string Number(double value);

// The width `text` takes at most in a usual sans-serif at `px` pixels.
double TextWidth(const QString& text, int px = FontPx);

}  // namespace qvr::record
