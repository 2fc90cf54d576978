#include "platform/sqlite/statement.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <limits>

#include "platform/sqlite/connection.h"
#include "platform/sqlite/database_testing.h"

namespace platform::sqlite {
namespace {

class StatementTest : public testing::DatabaseTest {
 protected:
  // Prepares `sql`, which must succeed.
  Statement prepare(std::string_view sql) {
    auto stmt = db_->prepare(sql);
    EXPECT_TRUE(stmt.has_value()) << sql << ": " << (stmt ? "" : display(stmt.error()));
    return std::move(stmt).value();
  }
};

// Binds a value, reads it back through a STRICT-less table (so SQLite keeps
// its storage class) and checks the class and the bytes.
TEST_F(StatementTest, EveryTypeRoundTripsThroughAFile) {
  ASSERT_TRUE(db_->exec("CREATE TABLE v(id INTEGER PRIMARY KEY, value ANY)").has_value());
  const std::vector<std::uint8_t> zeros_inside = {0x00, 0x01, 0x00, 0xff, 0x00};
  const std::array<std::uint8_t, 16> id = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0};
  const std::string text_with_nul("a\0b", 3);

  auto insert = prepare("INSERT INTO v(id, value) VALUES (?1, ?2)");
  auto bind_row = [&](int row, auto&& value) {
    ASSERT_TRUE(insert.bind(1, row).has_value());
    ASSERT_TRUE(insert.bind(2, value).has_value());
    ASSERT_EQ(insert.execute().value(), 1);
  };
  bind_row(1, std::nullopt);
  bind_row(2, std::int64_t{std::numeric_limits<std::int64_t>::min()});
  bind_row(3, std::numeric_limits<std::int64_t>::max());
  bind_row(4, 2.5);
  bind_row(5, std::string_view("héllo"));
  bind_row(6, std::string(""));
  bind_row(7, zeros_inside);
  bind_row(8, std::vector<std::uint8_t>{});
  bind_row(9, id);
  bind_row(10, std::optional<std::int64_t>());
  bind_row(11, std::optional<std::string>("opt"));
  bind_row(12, true);
  bind_row(13, std::uint64_t{std::numeric_limits<std::int64_t>::max()});
  bind_row(14, text_with_nul);
  bind_row(15, -1.5f);
  bind_row(16, "literal");
  bind_row(17, std::span<const std::byte>(reinterpret_cast<const std::byte*>(id.data()), 3));

  auto read = prepare("SELECT value, typeof(value) FROM v WHERE id = ?1");
  auto row = [&](int id_value) {
    read.reset();
    EXPECT_TRUE(read.bind(1, id_value).has_value());
    EXPECT_EQ(read.step().value(), StepResult::Row);
  };

  row(1);
  EXPECT_EQ(read.column_type(0), ColumnType::Null);
  EXPECT_TRUE(read.is_null(0));
  EXPECT_EQ(read.column_text(1), "null");
  row(2);
  EXPECT_EQ(read.get_int64(0).value(), std::numeric_limits<std::int64_t>::min());
  row(3);
  EXPECT_EQ(read.get_int64(0).value(), std::numeric_limits<std::int64_t>::max());
  row(4);
  EXPECT_EQ(read.column_type(0), ColumnType::Float);
  EXPECT_EQ(read.get_double(0).value(), 2.5);
  row(5);
  EXPECT_EQ(read.get_text(0).value(), "héllo");
  row(6);
  EXPECT_EQ(read.column_type(0), ColumnType::Text);  // empty text is not NULL
  EXPECT_EQ(read.get_text(0).value(), "");
  row(7);
  EXPECT_EQ(read.column_type(0), ColumnType::Blob);
  EXPECT_EQ(read.column_blob_copy(0), zeros_inside);
  row(8);
  EXPECT_EQ(read.column_type(0), ColumnType::Blob);  // empty blob is not NULL
  EXPECT_TRUE(read.get_blob(0).value().empty());
  row(9);
  EXPECT_EQ(read.get_blob16(0).value(), id);
  row(10);
  EXPECT_TRUE(read.is_null(0));
  row(11);
  EXPECT_EQ(read.column_string(0), "opt");
  row(12);
  EXPECT_EQ(read.get_int64(0).value(), 1);
  row(13);
  EXPECT_EQ(read.get_int64(0).value(), std::numeric_limits<std::int64_t>::max());
  row(14);
  EXPECT_EQ(read.get_text(0).value(), text_with_nul);
  row(15);
  EXPECT_EQ(read.get_double(0).value(), -1.5);
  row(16);
  EXPECT_EQ(read.column_text(0), "literal");
  row(17);
  EXPECT_EQ(read.column_blob_copy(0), (std::vector<std::uint8_t>{0, 1, 2}));
}

TEST_F(StatementTest, UnsignedValuesBeyondInt64AreRefused) {
  auto stmt = prepare("SELECT ?1");
  auto r = stmt.bind(1, std::uint64_t{1} << 63);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind, SqliteErrorKind::IntegerOutOfRange);
  EXPECT_EQ(display(r.error()), "integer 9223372036854775808 for parameter 1 does not fit a signed 64-bit integer");
}

TEST_F(StatementTest, BorrowedTextIsReadWhileStepping) {
  auto stmt = prepare("SELECT length(?1), ?2");
  std::string text(1000, 'x');
  std::vector<std::uint8_t> blob(300, 7);
  ASSERT_TRUE(stmt.bind_text(1, text, BindLifetime::Borrow).has_value());
  ASSERT_TRUE(stmt.bind_blob(2, blob, BindLifetime::Borrow).has_value());
  ASSERT_EQ(stmt.step().value(), StepResult::Row);
  EXPECT_EQ(stmt.column_int64(0), 1000);
  EXPECT_EQ(stmt.column_blob(1).size(), 300u);
}

TEST_F(StatementTest, NamedParameters) {
  auto stmt = prepare("SELECT :a, @b, $c, ?4");
  EXPECT_EQ(stmt.parameter_count(), 4);
  EXPECT_EQ(stmt.parameter_name(1), ":a");
  EXPECT_EQ(stmt.parameter_name(4), "?4");
  ASSERT_TRUE(stmt.bind(":a", 1).has_value());
  ASSERT_TRUE(stmt.bind("@b", std::string("two")).has_value());
  ASSERT_TRUE(stmt.bind(std::string_view("$c"), 3.5).has_value());
  ASSERT_TRUE(stmt.bind("?4", std::nullopt).has_value());
  ASSERT_EQ(stmt.step().value(), StepResult::Row);
  EXPECT_EQ(stmt.column_int64(0), 1);
  EXPECT_EQ(stmt.column_text(1), "two");
  EXPECT_EQ(stmt.column_double(2), 3.5);
  EXPECT_TRUE(stmt.is_null(3));

  for (std::string_view bad : {std::string_view("a"), std::string_view(":missing"), std::string_view(":a\0x", 4)}) {
    auto r = stmt.bind(bad, 1);
    ASSERT_FALSE(r.has_value()) << bad;
    EXPECT_EQ(r.error().kind, SqliteErrorKind::UnknownParameter);
  }
  EXPECT_EQ(display(stmt.bind(":missing", 1).error()), "unknown parameter name: :missing");
}

TEST_F(StatementTest, BindIndexOutOfRangeIsSqlitesError) {
  auto stmt = prepare("SELECT ?1");
  auto r = stmt.bind(2, 5);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind, SqliteErrorKind::Sqlite);
  EXPECT_EQ(r.error().code, SQLITE_RANGE);
  EXPECT_EQ(display(r.error()), "column index out of range");
}

TEST_F(StatementTest, BindAllBindsInOrderAndChecksTheCount) {
  auto stmt = prepare("SELECT ?1 || ?2 || ?3");
  ASSERT_TRUE(stmt.bind_all("a", 1, std::optional<double>(2.5)).has_value());
  ASSERT_EQ(stmt.step().value(), StepResult::Row);
  EXPECT_EQ(stmt.column_text(0), "a12.5");
  auto r = stmt.bind_all(1, 2);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(display(r.error()), "wrong number of parameters: 2 given, 3 needed");
  EXPECT_TRUE(stmt.expect_parameter_count(3).has_value());
  // Binding while the statement is running is SQLite's misuse error.
  auto running = stmt.bind_all(1, 2, 3);
  ASSERT_FALSE(running.has_value());
  EXPECT_EQ(running.error().code, SQLITE_MISUSE);
  // The first failing bind stops the rest.
  stmt.reset();
  auto big = stmt.bind_all(1, std::uint64_t{1} << 63, 3);
  ASSERT_FALSE(big.has_value());
  EXPECT_EQ(big.error().kind, SqliteErrorKind::IntegerOutOfRange);
}

TEST_F(StatementTest, StepResetAndClearBindings) {
  ASSERT_TRUE(db_->exec("CREATE TABLE t(x); INSERT INTO t VALUES (1), (2), (3);").has_value());
  auto stmt = prepare("SELECT x FROM t WHERE x >= ?1 ORDER BY x");
  ASSERT_TRUE(stmt.bind(1, 2).has_value());
  std::vector<std::int64_t> seen;
  EXPECT_FALSE(stmt.busy());
  while (stmt.step().value() == StepResult::Row) {
    EXPECT_TRUE(stmt.busy());
    EXPECT_EQ(stmt.data_count(), 1);
    seen.push_back(stmt.column_int64(0));
  }
  EXPECT_EQ(seen, (std::vector<std::int64_t>{2, 3}));
  EXPECT_EQ(stmt.data_count(), 0);
  stmt.reset();  // bindings stay
  ASSERT_EQ(stmt.step().value(), StepResult::Row);
  EXPECT_EQ(stmt.column_int64(0), 2);
  stmt.reset();
  stmt.clear_bindings();  // x >= NULL matches nothing
  EXPECT_EQ(stmt.step().value(), StepResult::Done);
}

TEST_F(StatementTest, ColumnNamesAndCounts) {
  ASSERT_TRUE(db_->exec("CREATE TABLE t(id, name)").has_value());
  auto stmt = prepare("SELECT id, name AS label, 1 + 1 FROM t");
  EXPECT_EQ(stmt.column_count(), 3);
  EXPECT_EQ(stmt.column_names(), (std::vector<std::string>{"id", "label", "1 + 1"}));
  EXPECT_EQ(prepare("INSERT INTO t VALUES (1, 2)").column_count(), 0);
}

TEST_F(StatementTest, CheckedReadsRefuseOtherStorageClasses) {
  auto stmt = prepare("SELECT 1 AS i, 2.5 AS f, 'text' AS t, x'0102' AS b, NULL AS n");
  ASSERT_EQ(stmt.step().value(), StepResult::Row);
  struct Case {
    const char* label;
    std::optional<SqliteError> error;
    const char* text;
  };
  auto err = [](auto r) { return r.has_value() ? std::optional<SqliteError>() : std::optional(r.error()); };
  const Case cases[] = {
      {"int from text", err(stmt.get_int64(2)), "invalid column type TEXT at index 2 (t), expected INTEGER"},
      {"int from real", err(stmt.get_int64(1)), "invalid column type REAL at index 1 (f), expected INTEGER"},
      {"int from null", err(stmt.get_int64(4)), "invalid column type NULL at index 4 (n), expected INTEGER"},
      {"real from text", err(stmt.get_double(2)), "invalid column type TEXT at index 2 (t), expected REAL"},
      {"text from blob", err(stmt.get_text(3)), "invalid column type BLOB at index 3 (b), expected TEXT"},
      {"blob from text", err(stmt.get_blob(2)), "invalid column type TEXT at index 2 (t), expected BLOB"},
      {"id from short blob", err(stmt.get_blob16(3)),
       "invalid column type BLOB of 2 bytes at index 3 (b), expected BLOB of 16 bytes"},
      {"optional int from text", err(stmt.get_optional_int64(2)),
       "invalid column type TEXT at index 2 (t), expected INTEGER"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(c.error.has_value()) << c.label;
    EXPECT_EQ(c.error->kind, SqliteErrorKind::InvalidColumnType) << c.label;
    EXPECT_EQ(c.error->code, SQLITE_MISMATCH) << c.label;
    EXPECT_EQ(display(*c.error), c.text) << c.label;
  }
  // What is accepted.
  EXPECT_EQ(stmt.get_double(0).value(), 1.0);  // an INTEGER reads as REAL
  EXPECT_EQ(stmt.get_optional_int64(4).value(), std::nullopt);
  EXPECT_EQ(stmt.get_optional_int64(0).value(), 1);
  EXPECT_EQ(stmt.get_optional_double(4).value(), std::nullopt);
  EXPECT_EQ(stmt.get_optional_text(2).value(), "text");
  EXPECT_EQ(stmt.get_optional_text(4).value(), std::nullopt);
  EXPECT_EQ(stmt.get_optional_blob(3).value()->size(), 2u);
  EXPECT_EQ(stmt.get_optional_blob16(4).value(), std::nullopt);
  // Raw reads convert the way SQLite does.
  EXPECT_EQ(stmt.column_int64(4), 0);
  EXPECT_EQ(stmt.column_text(4), "");
  EXPECT_EQ(stmt.column_text(0), "1");
}

TEST_F(StatementTest, ExpandedSqlShowsBoundValues) {
  auto stmt = prepare("SELECT ?1, ?2, ?3");
  ASSERT_TRUE(stmt.bind_all(7, "it's", std::nullopt).has_value());
  EXPECT_EQ(stmt.expanded_sql(), "SELECT 7, 'it''s', NULL");
  EXPECT_EQ(stmt.sql(), "SELECT ?1, ?2, ?3");
}

TEST_F(StatementTest, StepErrorLeavesTheStatementReusable) {
  ASSERT_TRUE(db_->exec("CREATE TABLE t(x UNIQUE)").has_value());
  auto insert = prepare("INSERT INTO t VALUES (?1)");
  ASSERT_TRUE(insert.bind(1, 1).has_value());
  ASSERT_EQ(insert.execute().value(), 1);
  auto dup = insert.execute();
  ASSERT_FALSE(dup.has_value());
  EXPECT_EQ(dup.error().extended_code, SQLITE_CONSTRAINT_UNIQUE);
  ASSERT_TRUE(insert.bind(1, 2).has_value());
  EXPECT_EQ(insert.execute().value(), 1);
}

TEST_F(StatementTest, MovedStatementKeepsWorking) {
  Statement a = prepare("SELECT 5");
  Statement b = std::move(a);
  EXPECT_FALSE(a.valid());  // NOLINT(bugprone-use-after-move)
  ASSERT_EQ(b.step().value(), StepResult::Row);
  EXPECT_EQ(b.column_int64(0), 5);
  Statement c = prepare("SELECT 6");
  c = std::move(b);
  c.reset();
  ASSERT_EQ(c.step().value(), StepResult::Row);
  EXPECT_EQ(c.column_int64(0), 5);
}

}  // namespace
}  // namespace platform::sqlite
