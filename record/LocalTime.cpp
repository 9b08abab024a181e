/*
 * Formats instants in this machine's local time with the UTC offset in force at each instant, and
 * finds where an instant's local hour began. Each function converts with toLocalTime itself, so
 * callers can pass UTC times.
 */
#include "record/LocalTime.h"

#include <cstdlib>

namespace qvr::record {

QString OffsetText(const QDateTime& time) {
  // offsetFromUtc is in seconds. For example, 7200 gives 120 minutes and "+02:00", and -12600
  // gives -210 and "-03:30".
  const int minutes = time.toLocalTime().offsetFromUtc() / 60;
  return QString("%1%2:%3")
      .arg(minutes < 0 ? '-' : '+')
      .arg(std::abs(minutes) / 60, 2, 10, QChar('0'))
      .arg(std::abs(minutes) % 60, 2, 10, QChar('0'));
}

QString LocalMinuteText(const QDateTime& time) {
  return time.toLocalTime().toString("yyyy-MM-dd HH:mm ") + OffsetText(time);
}

QString LocalIsoText(const QDateTime& time) {
  return time.toLocalTime().toString("yyyy-MM-ddTHH:mm:ss") + OffsetText(time);
}

QDateTime LocalHourStart(const QDateTime& time) {
  const QTime local = time.toLocalTime().time();
  // The local minutes, seconds and milliseconds are subtracted from the UTC instant, so no local
  // time is rebuilt. For example, 10:10:02.500 local goes back 610500 ms.
  return time.toUTC().addMSecs(-(local.minute() * 60'000 + local.second() * 1000 + local.msec()));
}

}  // namespace qvr::record
