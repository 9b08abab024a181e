#pragma once

#include <string_view>

namespace qvr {

// A record on a PostgreSQL server is named by a URL in either of libpq's
// schemes; any other record is an SQLite file.
inline bool IsDatabaseUrl(std::string_view text) {
  return text.starts_with("postgresql://") || text.starts_with("postgres://");
}

}  // namespace qvr
