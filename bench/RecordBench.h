#pragma once

namespace qvr::bench {

// The time a board spends on the record, its number taken with its row and
// its receipt written, against SQLite and a local PostgreSQL server, one
// board at a time; then 16 simulated ports on lines paced at 9600 baud,
// started together, programming boards on one record: boards per second and
// the record's share of a board's time.
void ReportRecord();

}  // namespace qvr::bench
