#pragma once

#include <optional>

#include "record/BoardRow.h"
#include "record/Connection.h"
#include "record/Series.h"

namespace qvr::bench {

// The series the benchmark's boards take their numbers from.
extern const record::Series BenchSeries;

// A board's row as a station starts it, in the benchmark's series.
record::BoardRow BenchRow();

// The record's time for one board, in seconds: its number taken with its
// row, then its receipt.
struct RecordTimes {
  double start = 0;
  double finish = 0;
};

// One board's part of the record; nothing, said on standard error, when the record failed.
std::optional<RecordTimes> RecordBoard(record::Connection& connection, record::BoardRow& row);

// The medians, in milliseconds, of `boards` boards recorded one after
// another on `target`; nothing, said on standard error, when the record failed.
std::optional<RecordTimes> RecordCostMs(const record::Target& target, int boards);

}  // namespace qvr::bench
