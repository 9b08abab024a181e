#include "record/SvgText.h"

#include <cstdio>

namespace qvr::record {

namespace {

// Widths in ems: Latin letters and digits of the common sans-serif fonts
// stay within the first (DejaVu Sans' digits are 0.64); the ideographs of
// East Asian scripts take a whole em.
constexpr double NarrowEm = 0.66;
constexpr double WideEm = 1.0;
constexpr char16_t FirstWide = 0x1100;

}  // namespace

std::string Escaped(const QString& text) {
  QString xml = text.toHtmlEscaped();
  for (QChar& c : xml) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.unicode() >= 0xFFFE) c = '?';
  }
  return xml.toStdString();
}

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

double TextWidth(const QString& text, int px) {
  double ems = 0;
  for (const QChar c : text) ems += c.unicode() >= FirstWide ? WideEm : NarrowEm;
  return ems * px;
}

}  // namespace qvr::record
