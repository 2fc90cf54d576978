// platform/sqlite/statement.h — one prepared statement (RAII over sqlite3_stmt).
//
// Made by Connection::prepare; finalised on destruction. Parameters are bound by
// 1-based index or by name (with its prefix: ":name", "?1", "@x", "$y"); columns
// are read by 0-based index. A statement must not be used from two threads at once.
//
//   PLATFORM_TRY(auto stmt, db.prepare("SELECT id, name, icon_json FROM tags WHERE workspace_id = ?1"));
//   PLATFORM_TRY_VOID(stmt.bind(1, std::span<const std::uint8_t>(workspace_id)));
//   for (;;) {
//     PLATFORM_TRY(StepResult s, stmt.step());
//     if (s == StepResult::Done) break;
//     PLATFORM_TRY(auto id, stmt.get_blob16(0));              // refuses a blob of another length
//     PLATFORM_TRY(std::string_view name, stmt.get_text(1));  // valid until the next step/reset
//     PLATFORM_TRY(std::optional<std::string_view> icon, stmt.get_optional_text(2));
//   }
//
// Raw column access (column_int64, column_text, ...) converts as SQLite does
// (NULL reads as 0 / empty); the checked get_* reads refuse another storage class
// with SqliteErrorKind::InvalidColumnType.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <sqlite3.h>

#include "platform/sqlite/error.h"

namespace platform::sqlite {

enum class StepResult : std::uint8_t { Row, Done };

// SQLite's storage classes, as sqlite3_column_type reports them.
enum class ColumnType : std::uint8_t { Integer, Float, Text, Blob, Null };

// "INTEGER", "REAL", "TEXT", "BLOB", "NULL".
std::string_view column_type_name(ColumnType type);

// Who owns bound text and blob bytes while the statement runs. Copy (the
// default, SQLITE_TRANSIENT) is always safe; Borrow (SQLITE_STATIC) saves the
// copy when the caller keeps the bytes alive until the statement is reset,
// rebound or finalised.
enum class BindLifetime : std::uint8_t { Copy, Borrow };

using Blob = std::vector<std::uint8_t>;
using Blob16 = std::array<std::uint8_t, 16>;

class Statement {
 public:
  Statement() = default;
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  bool valid() const { return stmt_ != nullptr; }

  // --- binding (1-based indexes) ---
  [[nodiscard]] Status bind_null(int index) { return check_bind(sqlite3_bind_null(stmt_, index)); }
  [[nodiscard]] Status bind_int64(int index, std::int64_t value) {
    return check_bind(sqlite3_bind_int64(stmt_, index, value));
  }
  [[nodiscard]] Status bind_double(int index, double value) {
    return check_bind(sqlite3_bind_double(stmt_, index, value));
  }
  [[nodiscard]] Status bind_text(int index, std::string_view value, BindLifetime lifetime = BindLifetime::Copy);
  [[nodiscard]] Status bind_blob(int index, std::span<const std::uint8_t> value,
                                 BindLifetime lifetime = BindLifetime::Copy);
  [[nodiscard]] Status bind_zeroblob(int index, std::uint64_t size);

  // bind(index, value) picks the SQLite type from the C++ type:
  //   std::nullopt / nullptr -> NULL;  bool and integers -> INTEGER (unsigned
  //   values above INT64_MAX fail with IntegerOutOfRange);  float/double -> REAL;
  //   string_view / string / const char* -> TEXT;  span/vector/array of
  //   uint8_t (or std::byte) -> BLOB (a 16-byte id is a std::array<uint8_t, 16>);
  //   std::optional<T> -> T or NULL.
  [[nodiscard]] Status bind(int index, std::nullopt_t) { return bind_null(index); }
  [[nodiscard]] Status bind(int index, std::nullptr_t) { return bind_null(index); }
  [[nodiscard]] Status bind(int index, bool value) { return bind_int64(index, value ? 1 : 0); }
  template <std::integral T>
  requires(!std::same_as<T, bool>) [[nodiscard]] Status bind(int index, T value) {
    if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(std::int64_t)) {
      if (value > static_cast<T>(std::numeric_limits<std::int64_t>::max())) {
        return out_of_range(index, static_cast<std::uint64_t>(value));
      }
    }
    return bind_int64(index, static_cast<std::int64_t>(value));
  }
  template <std::floating_point T>
  [[nodiscard]] Status bind(int index, T value) {
    return bind_double(index, static_cast<double>(value));
  }
  [[nodiscard]] Status bind(int index, std::string_view value) { return bind_text(index, value); }
  [[nodiscard]] Status bind(int index, const std::string& value) { return bind_text(index, value); }
  [[nodiscard]] Status bind(int index, const char* value) { return bind_text(index, std::string_view(value)); }
  [[nodiscard]] Status bind(int index, std::span<const std::uint8_t> value) { return bind_blob(index, value); }
  [[nodiscard]] Status bind(int index, std::span<const std::byte> value) {
    return bind_blob(index, {reinterpret_cast<const std::uint8_t*>(value.data()), value.size()});
  }
  [[nodiscard]] Status bind(int index, const std::vector<std::uint8_t>& value) {
    return bind_blob(index, std::span<const std::uint8_t>(value));
  }
  template <std::size_t N>
  [[nodiscard]] Status bind(int index, const std::array<std::uint8_t, N>& value) {
    return bind_blob(index, std::span<const std::uint8_t>(value));
  }
  template <class T>
  [[nodiscard]] Status bind(int index, const std::optional<T>& value) {
    if (!value) return bind_null(index);
    return bind(index, *value);
  }

  // The same by parameter name, prefix included (":id", "@id", "$id", "?3").
  // An unknown name fails with UnknownParameter.
  template <class T>
  [[nodiscard]] Status bind(std::string_view name, const T& value) {
    PLATFORM_TRY(int index, parameter_index(name));
    return bind(index, value);
  }

  // Binds values to parameters 1..N in order, after checking that the
  // statement has exactly N parameters (WrongParameterCount otherwise).
  template <class... Args>
  [[nodiscard]] Status bind_all(const Args&... args) {
    PLATFORM_TRY_VOID(expect_parameter_count(static_cast<int>(sizeof...(Args))));
    if constexpr (sizeof...(Args) == 0) {
      return {};
    } else {
      return bind_from(1, args...);
    }
  }

  // Number of parameters (the largest index) and their names.
  int parameter_count() const;
  // The name of parameter `index` with its prefix, or empty for a nameless "?".
  std::string_view parameter_name(int index) const;
  // The index of a named parameter; UnknownParameter when absent.
  [[nodiscard]] Result<int> parameter_index(std::string_view name) const;
  // Fails with WrongParameterCount ("wrong number of parameters: G given, N needed")
  // unless the statement has exactly `given` parameters.
  [[nodiscard]] Status expect_parameter_count(int given) const;

  // --- running ---
  // One step: Row when a row is ready to read, Done when the statement has finished.
  [[nodiscard]] Result<StepResult> step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) [[likely]] return StepResult::Row;
    if (rc == SQLITE_DONE) return StepResult::Done;
    return std::unexpected(failure(rc));
  }
  // Steps to the end, ignoring rows, then resets (also on failure); returns the
  // rows this INSERT/UPDATE/DELETE changed (not counting triggers), 0 for other statements.
  [[nodiscard]] Result<std::int64_t> execute();
  // Makes the statement ready to run again; bindings are kept.
  void reset() { sqlite3_reset(stmt_); }
  // Sets every parameter back to NULL.
  void clear_bindings();

  // --- reading the current row (0-based indexes) ---
  int column_count() const;
  // Number of columns of the current row (0 when no row is ready).
  int data_count() const;
  std::string_view column_name(int index) const;
  std::vector<std::string> column_names() const;
  ColumnType column_type(int index) const;
  bool is_null(int index) const { return column_type(index) == ColumnType::Null; }
  std::int64_t column_int64(int index) const;
  double column_double(int index) const;
  // Valid until the next step, reset, or another read of the same column in another form.
  std::string_view column_text(int index) const;
  std::string column_string(int index) const { return std::string(column_text(index)); }
  // Valid like column_text; empty for an empty blob.
  std::span<const std::uint8_t> column_blob(int index) const;
  Blob column_blob_copy(int index) const;

  // Checked reads: the column must hold the named storage class (get_double also
  // takes an INTEGER); the optional forms also take NULL. Anything else fails with
  // InvalidColumnType ("invalid column type TEXT at index 1 (name), expected INTEGER").
  [[nodiscard]] Result<std::int64_t> get_int64(int index) const;
  [[nodiscard]] Result<double> get_double(int index) const;
  [[nodiscard]] Result<std::string_view> get_text(int index) const;
  [[nodiscard]] Result<std::span<const std::uint8_t>> get_blob(int index) const;
  // A BLOB of exactly 16 bytes (ids); another length fails with InvalidColumnType.
  [[nodiscard]] Result<Blob16> get_blob16(int index) const;
  [[nodiscard]] Result<std::optional<std::int64_t>> get_optional_int64(int index) const;
  [[nodiscard]] Result<std::optional<double>> get_optional_double(int index) const;
  [[nodiscard]] Result<std::optional<std::string_view>> get_optional_text(int index) const;
  [[nodiscard]] Result<std::optional<std::span<const std::uint8_t>>> get_optional_blob(int index) const;
  [[nodiscard]] Result<std::optional<Blob16>> get_optional_blob16(int index) const;

  // --- about the statement ---
  // True when the statement makes no direct change to the database file
  // (sqlite3_stmt_readonly). BEGIN/COMMIT/SAVEPOINT count as read-only.
  bool readonly() const;
  // True while the statement has stepped but is not yet reset or done.
  bool busy() const;
  // The SQL text as prepared (the first statement only).
  std::string_view sql() const;
  // The SQL with the bound values written in, for diagnostics only (never run it).
  std::string expanded_sql() const;
  // Byte offset, in the text given to prepare, where the SQL after the first statement starts.
  std::size_t tail_offset() const { return tail_offset_; }

  sqlite3_stmt* raw() const { return stmt_; }
  sqlite3* connection_handle() const { return db_; }

 private:
  friend class Connection;
  Statement(sqlite3* db, sqlite3_stmt* stmt, std::size_t tail_offset)
      : db_(db), stmt_(stmt), tail_offset_(tail_offset) {}
  template <class T, class... Rest>
  [[nodiscard]] Status bind_from(int index, const T& first, const Rest&... rest) {
    PLATFORM_TRY_VOID(bind(index, first));
    if constexpr (sizeof...(Rest) == 0) {
      return {};
    } else {
      return bind_from(index + 1, rest...);
    }
  }
  [[nodiscard]] Status check_bind(int rc) const {
    if (rc == SQLITE_OK) [[likely]] return {};
    return std::unexpected(failure(rc));
  }
  [[gnu::cold]] SqliteError failure(int rc) const;
  [[nodiscard]] Status out_of_range(int index, std::uint64_t value) const;
  SqliteError type_error(int index, ColumnType actual, std::string_view expected) const;

  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
  std::size_t tail_offset_ = 0;
};

}  // namespace platform::sqlite
