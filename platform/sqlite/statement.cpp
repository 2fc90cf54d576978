#include "platform/sqlite/statement.h"

#include <sqlite3.h>

#include <cstring>
#include <utility>

#include "platform/base/format.h"

namespace platform::sqlite {

std::string_view column_type_name(ColumnType type) {
  switch (type) {
    case ColumnType::Integer: return "INTEGER";
    case ColumnType::Float: return "REAL";
    case ColumnType::Text: return "TEXT";
    case ColumnType::Blob: return "BLOB";
    case ColumnType::Null: return "NULL";
  }
  return "UNKNOWN";
}

Statement::Statement(Statement&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)),
      stmt_(std::exchange(other.stmt_, nullptr)),
      tail_offset_(other.tail_offset_) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    if (stmt_ != nullptr) sqlite3_finalize(stmt_);
    db_ = std::exchange(other.db_, nullptr);
    stmt_ = std::exchange(other.stmt_, nullptr);
    tail_offset_ = other.tail_offset_;
  }
  return *this;
}

Statement::~Statement() {
  // Finalising reports the statement's last failure again; it was already
  // reported by the step that hit it.
  if (stmt_ != nullptr) sqlite3_finalize(stmt_);
}

// ---------------------------------------------------------------- binding

SqliteError Statement::failure(int rc) const { return SqliteError::from_connection(db_, rc); }

Status Statement::out_of_range(int index, std::uint64_t value) const {
  return std::unexpected(SqliteError::layer(
      SqliteErrorKind::IntegerOutOfRange, SQLITE_RANGE,
      fmt::format("integer {} for parameter {} does not fit a signed 64-bit integer", value, index)));
}

Status Statement::bind_text(int index, std::string_view value, BindLifetime lifetime) {
  // A null pointer would bind NULL; an empty text must stay an empty TEXT.
  const char* data = value.data() != nullptr ? value.data() : "";
  return check_bind(sqlite3_bind_text64(stmt_, index, data, value.size(),
                                        lifetime == BindLifetime::Copy ? SQLITE_TRANSIENT : SQLITE_STATIC,
                                        SQLITE_UTF8));
}

Status Statement::bind_blob(int index, std::span<const std::uint8_t> value, BindLifetime lifetime) {
  // Likewise: an empty blob is a zero-length BLOB, not NULL.
  static constexpr std::uint8_t kEmpty = 0;
  const void* data = value.data() != nullptr ? static_cast<const void*>(value.data()) : &kEmpty;
  return check_bind(sqlite3_bind_blob64(stmt_, index, data, value.size(),
                                        lifetime == BindLifetime::Copy ? SQLITE_TRANSIENT : SQLITE_STATIC));
}

Status Statement::bind_zeroblob(int index, std::uint64_t size) {
  return check_bind(sqlite3_bind_zeroblob64(stmt_, index, size));
}

int Statement::parameter_count() const { return sqlite3_bind_parameter_count(stmt_); }

std::string_view Statement::parameter_name(int index) const {
  const char* name = sqlite3_bind_parameter_name(stmt_, index);
  return name != nullptr ? std::string_view(name) : std::string_view();
}

Result<int> Statement::parameter_index(std::string_view name) const {
  // sqlite3_bind_parameter_index needs a NUL-terminated name.
  std::string terminated(name);
  int index = sqlite3_bind_parameter_index(stmt_, terminated.c_str());
  if (index > 0 && terminated.size() == std::strlen(terminated.c_str())) return index;
  return std::unexpected(SqliteError::layer(SqliteErrorKind::UnknownParameter, SQLITE_RANGE,
                                            fmt::format("unknown parameter name: {}", name)));
}

Status Statement::expect_parameter_count(int given) const {
  int needed = parameter_count();
  if (given == needed) return {};
  return std::unexpected(SqliteError::layer(
      SqliteErrorKind::WrongParameterCount, SQLITE_RANGE,
      fmt::format("wrong number of parameters: {} given, {} needed", given, needed)));
}

// ---------------------------------------------------------------- running

Result<std::int64_t> Statement::execute() {
  // sqlite3_changes64 keeps the count of the last INSERT/UPDATE/DELETE, so a
  // statement that changed nothing (DDL, SELECT) would report an older count;
  // the total tells whether this one changed anything at all.
  std::int64_t total_before = sqlite3_total_changes64(db_);
  for (;;) {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) continue;
    if (rc == SQLITE_DONE) break;
    SqliteError error = SqliteError::from_connection(db_, rc);
    sqlite3_reset(stmt_);
    return std::unexpected(std::move(error));
  }
  std::int64_t changed = sqlite3_total_changes64(db_) == total_before ? 0 : sqlite3_changes64(db_);
  sqlite3_reset(stmt_);
  return changed;
}

void Statement::clear_bindings() { sqlite3_clear_bindings(stmt_); }

// ---------------------------------------------------------------- columns

int Statement::column_count() const { return sqlite3_column_count(stmt_); }

int Statement::data_count() const { return sqlite3_data_count(stmt_); }

std::string_view Statement::column_name(int index) const {
  const char* name = sqlite3_column_name(stmt_, index);
  return name != nullptr ? std::string_view(name) : std::string_view();
}

std::vector<std::string> Statement::column_names() const {
  std::vector<std::string> names;
  int count = column_count();
  names.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) names.emplace_back(column_name(i));
  return names;
}

ColumnType Statement::column_type(int index) const {
  switch (sqlite3_column_type(stmt_, index)) {
    case SQLITE_INTEGER: return ColumnType::Integer;
    case SQLITE_FLOAT: return ColumnType::Float;
    case SQLITE_TEXT: return ColumnType::Text;
    case SQLITE_BLOB: return ColumnType::Blob;
    default: return ColumnType::Null;
  }
}

std::int64_t Statement::column_int64(int index) const { return sqlite3_column_int64(stmt_, index); }

double Statement::column_double(int index) const { return sqlite3_column_double(stmt_, index); }

std::string_view Statement::column_text(int index) const {
  // The pointer first, then the size: asking for the size first could convert twice.
  const unsigned char* text = sqlite3_column_text(stmt_, index);
  if (text == nullptr) return {};
  auto size = static_cast<std::size_t>(sqlite3_column_bytes(stmt_, index));
  return {reinterpret_cast<const char*>(text), size};
}

std::span<const std::uint8_t> Statement::column_blob(int index) const {
  const void* blob = sqlite3_column_blob(stmt_, index);
  if (blob == nullptr) return {};
  auto size = static_cast<std::size_t>(sqlite3_column_bytes(stmt_, index));
  return {static_cast<const std::uint8_t*>(blob), size};
}

Blob Statement::column_blob_copy(int index) const {
  auto bytes = column_blob(index);
  return Blob(bytes.begin(), bytes.end());
}

SqliteError Statement::type_error(int index, ColumnType actual, std::string_view expected) const {
  return SqliteError::layer(SqliteErrorKind::InvalidColumnType, SQLITE_MISMATCH,
                            fmt::format("invalid column type {} at index {} ({}), expected {}",
                                        column_type_name(actual), index, column_name(index), expected));
}

Result<std::int64_t> Statement::get_int64(int index) const {
  ColumnType type = column_type(index);
  if (type != ColumnType::Integer) return std::unexpected(type_error(index, type, "INTEGER"));
  return column_int64(index);
}

Result<double> Statement::get_double(int index) const {
  ColumnType type = column_type(index);
  if (type != ColumnType::Float && type != ColumnType::Integer) {
    return std::unexpected(type_error(index, type, "REAL"));
  }
  return column_double(index);
}

Result<std::string_view> Statement::get_text(int index) const {
  ColumnType type = column_type(index);
  if (type != ColumnType::Text) return std::unexpected(type_error(index, type, "TEXT"));
  return column_text(index);
}

Result<std::span<const std::uint8_t>> Statement::get_blob(int index) const {
  ColumnType type = column_type(index);
  if (type != ColumnType::Blob) return std::unexpected(type_error(index, type, "BLOB"));
  return column_blob(index);
}

Result<Blob16> Statement::get_blob16(int index) const {
  ColumnType type = column_type(index);
  if (type != ColumnType::Blob) return std::unexpected(type_error(index, type, "BLOB of 16 bytes"));
  auto bytes = column_blob(index);
  if (bytes.size() != 16) {
    return std::unexpected(SqliteError::layer(
        SqliteErrorKind::InvalidColumnType, SQLITE_MISMATCH,
        fmt::format("invalid column type BLOB of {} bytes at index {} ({}), expected BLOB of 16 bytes",
                    bytes.size(), index, column_name(index))));
  }
  Blob16 out;
  std::memcpy(out.data(), bytes.data(), out.size());
  return out;
}

namespace {
template <class T, class Get>
[[nodiscard]] Result<std::optional<T>> optional_of(const Statement& stmt, int index, Get get) {
  if (stmt.is_null(index)) return std::optional<T>();
  auto value = get();
  if (!value) return std::unexpected(std::move(value).error());
  return std::optional<T>(std::move(value).value());
}
}  // namespace

Result<std::optional<std::int64_t>> Statement::get_optional_int64(int index) const {
  return optional_of<std::int64_t>(*this, index, [&] { return get_int64(index); });
}
Result<std::optional<double>> Statement::get_optional_double(int index) const {
  return optional_of<double>(*this, index, [&] { return get_double(index); });
}
Result<std::optional<std::string_view>> Statement::get_optional_text(int index) const {
  return optional_of<std::string_view>(*this, index, [&] { return get_text(index); });
}
Result<std::optional<std::span<const std::uint8_t>>> Statement::get_optional_blob(int index) const {
  return optional_of<std::span<const std::uint8_t>>(*this, index, [&] { return get_blob(index); });
}
Result<std::optional<Blob16>> Statement::get_optional_blob16(int index) const {
  return optional_of<Blob16>(*this, index, [&] { return get_blob16(index); });
}

// ---------------------------------------------------------------- about

bool Statement::readonly() const { return sqlite3_stmt_readonly(stmt_) != 0; }

bool Statement::busy() const { return sqlite3_stmt_busy(stmt_) != 0; }

std::string_view Statement::sql() const {
  const char* text = sqlite3_sql(stmt_);
  return text != nullptr ? std::string_view(text) : std::string_view();
}

std::string Statement::expanded_sql() const {
  char* text = sqlite3_expanded_sql(stmt_);
  if (text == nullptr) return std::string(sql());
  std::string out(text);
  sqlite3_free(text);
  return out;
}

}  // namespace platform::sqlite
