#pragma once

namespace qvr::record {

// Where libpq looks for a PostgreSQL password when PGPASSWORD is not set, as
// the user names it on this system.
#ifdef _WIN32
inline constexpr char PasswordFile[] = "%APPDATA%\\postgresql\\pgpass.conf";
#else
inline constexpr char PasswordFile[] = "~/.pgpass";
#endif

}  // namespace qvr::record
