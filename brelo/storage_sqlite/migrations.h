// brelo/storage_sqlite/migrations.h — the product schema and its runner.
//
// Nine numbered migrations build the schema; each is applied once, in its own
// transaction, and recorded in schema_migrations by version and name:
//   PLATFORM_TRY_VOID(run_product_migrations(connection));
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string_view>

#include "brelo/storage_sqlite/database_error.h"
#include "platform/sqlite/connection.h"

namespace brelo::storage_sqlite {

struct ProductMigration {
  std::uint32_t version;
  std::string_view name;
  std::string_view script;
};

// The built-in list, versions 1 to 9 in order.
std::span<const ProductMigration> product_migrations();

// run_product_migrations applies the migrations the file lacks. A stored name
// that differs from the built-in one stops the run with Initialization.
[[nodiscard]] std::expected<void, DatabaseWorkerError> run_product_migrations(platform::sqlite::Connection& db);

// Runs the given list instead of the built-in one (tests of the runner).
[[nodiscard]] std::expected<void, DatabaseWorkerError> run_migrations(platform::sqlite::Connection& db,
                                                                      std::span<const ProductMigration> list);

}  // namespace brelo::storage_sqlite
