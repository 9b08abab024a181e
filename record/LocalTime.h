#pragma once

#include <QDateTime>
#include <QString>

namespace qvr::record {

// Times as the people of a line read them: in this machine's local time and
// with its offset from UTC, as the record keeps every time in UTC and a
// report may span a change of the clocks.

// "+02:00", "-03:30", "+00:00": the local time's offset from UTC at `time`.
QString OffsetText(const QDateTime& time);

// "2024-05-01 10:10 +02:00".
QString LocalMinuteText(const QDateTime& time);

// "2024-05-01T10:10:02+02:00": ISO 8601 with the offset.
QString LocalIsoText(const QDateTime& time);

// The instant at which the local hour that holds `time` began.
QDateTime LocalHourStart(const QDateTime& time);

}  // namespace qvr::record
