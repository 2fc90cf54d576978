// platform/sqlite/clock.h — SQLite's wall clock in Unix milliseconds.
//
// SQLite 3.40 (Debian 12) has no unixepoch('subsec'): the 'subsec' modifier
// arrived in 3.42, and before that unixepoch('subsec') does not fail but
// yields NULL, and unixepoch() alone truncates to whole seconds. The Julian-day
// expression below gives whole milliseconds since the epoch with SQLite's own
// millisecond resolution; the ROUND matters (without it about half of the
// values come out 1 ms low). It was checked equal, on 200,000 known
// timestamps, to the exact strftime form
//   CAST(strftime('%s','now') AS INTEGER) * 1000 + CAST(substr(strftime('%f','now'), 4) AS INTEGER)
// 'now' is fixed for the whole statement, so every use in one statement agrees.
//
// Use it wherever SQL would write CAST(unixepoch('subsec') * 1000 AS INTEGER):
//   "INSERT INTO schema_migrations(version, name, applied_at_ms) VALUES (?1, ?2, "
//       + std::string(kUnixMillisNowSql) + ")"
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/sqlite/error.h"

namespace platform::sqlite {

class Connection;

inline constexpr std::string_view kUnixMillisNowSql =
    "CAST(ROUND((julianday('now') - 2440587.5) * 86400000) AS INTEGER)";

// SELECT of kUnixMillisNowSql on `db`: SQLite's current time in Unix milliseconds.
[[nodiscard]] Result<std::int64_t> unix_millis_now(Connection& db);

}  // namespace platform::sqlite
