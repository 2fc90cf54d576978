// brelo/storage_sqlite/readonly_query.h — the agent's read-only SQL as a text table.
//
//   readonly_query_job(ctx, "select 1 as n, 'a' as s")
//     -> "Query results (1 rows):\n\n| n | s |\n|---|---|\n| 1 | a |"
//
// A "select" prefix and the absence of ";" are checked before the job; after
// preparing, the statement must also be one that SQLite itself reports as
// read-only, and a run-time bound interrupts a query that would stall every
// later save on the writer thread.
#pragma once

#include <chrono>
#include <expected>
#include <string>
#include <string_view>

#include "brelo/storage_sqlite/database_error.h"
#include "brelo/storage_sqlite/writer_context.h"

namespace brelo::storage_sqlite {

inline constexpr std::chrono::milliseconds kReadonlyQueryTimeLimit{2000};
inline constexpr int kReadonlyQueryRowLimit = 100;

// The calling-side check: refuses anything with ";" or not starting with
// "select" (any case) with "readonly SQL required: SELECT only".
[[nodiscard]] std::expected<void, DatabaseWorkerError> check_readonly_sql(std::string_view sql);

[[nodiscard]] std::expected<std::string, DatabaseWorkerError> readonly_query_job(
    WriterContext& ctx, std::string_view sql, std::chrono::milliseconds time_limit = kReadonlyQueryTimeLimit);

// The cell text of a REAL: shortest round-trip decimal, positional, "3" for 3.0.
std::string format_real_cell(double value);

}  // namespace brelo::storage_sqlite
