// Tests of StorageError's display texts and driver-error mapping.
#include "brelo/tovrel_adapter/storage_error.h"

#include <gtest/gtest.h>

namespace brelo::tovrel_adapter {
namespace {

TEST(StorageErrorTest, DisplayTexts) {
  EXPECT_EQ(display(StorageError::busy(std::chrono::seconds(5))), "storage remained busy for 5.0 seconds");
  EXPECT_EQ(display(StorageError::busy(std::chrono::milliseconds(1250))), "storage remained busy for 1.2 seconds");
  EXPECT_EQ(display(StorageError::timeout("storage save", std::chrono::seconds(30))),
            "storage save timed out after 30.0 seconds");
  EXPECT_EQ(display(StorageError::version_out_of_range(9223372036854775808ULL)),
            "version 9223372036854775808 exceeds backend range");
  EXPECT_EQ(display(StorageError::not_found("undo blob", "sqlite-undo:3")), "undo blob not found: sqlite-undo:3");
  EXPECT_EQ(display(StorageError::migration("x")), "local content store migration failed: x");
  EXPECT_EQ(display(StorageError::backend_failed("y", StorageBackendKind::Remote)), "remote content store storage failed: y");
  EXPECT_EQ(display(StorageError::corrupt("depth is out of range: 70000")),
            "corrupt storage data: depth is out of range: 70000");
}

TEST(StorageErrorTest, DriverCodesAndMessages) {
  struct Case {
    std::string code, message;
    StorageError::Kind kind;
  };
  const Case cases[] = {
      {"517", "x", StorageError::Kind::Busy},                 // SQLITE_BUSY_SNAPSHOT
      {"261", "x", StorageError::Kind::Busy},                 // SQLITE_BUSY_RECOVERY
      {"+13", "full", StorageError::Kind::CapacityExhausted}, // plus sign accepted
      {"-13", "x", StorageError::Kind::Backend},              // minus: code absent, no message match
      {"13a", "database is locked", StorageError::Kind::Busy},
      {"", "file is not a database", StorageError::Kind::Corrupt},
      {"1299", "NOT NULL constraint failed: t.x", StorageError::Kind::Backend},
      {"8", "attempt to write a readonly database", StorageError::Kind::PermissionDenied},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StorageError::from_db_parts(c.code, c.message, "display").kind, c.kind) << c.code << " " << c.message;
  }
  platform::sqlite::SqliteError unique;
  unique.code = SQLITE_CONSTRAINT;
  unique.extended_code = SQLITE_CONSTRAINT_UNIQUE;
  unique.message = "UNIQUE constraint failed: t.x";
  auto e = StorageError::from_db_driver(unique);
  EXPECT_EQ(e.kind, StorageError::Kind::Conflict);
  EXPECT_EQ(display(e), "storage conflict: UNIQUE constraint failed: t.x");
}

}  // namespace
}  // namespace brelo::tovrel_adapter
