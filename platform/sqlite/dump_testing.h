// platform/sqlite/dump_testing.h — a database's content as one comparable text
// (tests only).
//
//   PLATFORM_TRY(std::string before, dump_tables(db));
//   ... a write that must either happen whole or not at all ...
//   EXPECT_TRUE(dump_tables(db) == before || dump_tables(db) == after);
//
// Every ordinary table (SQLite's own and virtual tables' shadow tables
// included, virtual tables themselves left out: their shadow tables hold
// their content), by name, with its rows sorted: two dumps are equal exactly
// when the tables hold the same rows.
#pragma once

#include <string>

#include "platform/sqlite/connection.h"

namespace platform::sqlite::testing {

[[nodiscard]] Result<std::string> dump_tables(Connection& db);

}  // namespace platform::sqlite::testing
