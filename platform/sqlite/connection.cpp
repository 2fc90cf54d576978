#include "platform/sqlite/connection.h"

#include <sqlite3.h>

#include <climits>
#include <utility>

#include "platform/base/format.h"

namespace platform::sqlite {

struct Connection::Hooks {
  std::function<bool()> progress;
};

namespace {

// Pragma and schema names are written into SQL text, so only plain
// identifiers are let through: [A-Za-z_][A-Za-z0-9_]*, optionally "schema.name".
bool is_identifier(std::string_view s) {
  if (s.empty()) return false;
  auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (!alpha(s.front())) return false;
  for (char c : s) {
    if (!alpha(c) && !(c >= '0' && c <= '9')) return false;
  }
  return true;
}

bool is_pragma_name(std::string_view name) {
  auto dot = name.find('.');
  if (dot == std::string_view::npos) return is_identifier(name);
  return is_identifier(name.substr(0, dot)) && is_identifier(name.substr(dot + 1));
}

[[nodiscard]] Status check_pragma_name(std::string_view name) {
  if (is_pragma_name(name)) return {};
  return std::unexpected(SqliteError::layer(SqliteErrorKind::InvalidArgument, SQLITE_MISUSE,
                                            fmt::format("invalid pragma name: {}", name)));
}

// A single-quoted SQL string literal: quotes doubled, everything else as is.
std::string quote_literal(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '\'';
  for (char c : text) {
    if (c == '\'') out += '\'';
    out += c;
  }
  out += '\'';
  return out;
}

}  // namespace

// ---------------------------------------------------------------- lifetime

Connection::Connection(sqlite3* db)
    : db_(db), hooks_(std::make_unique<Hooks>()), cache_(std::make_shared<detail::StatementCacheState>()) {}

Connection::Connection(Connection&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)),
      hooks_(std::move(other.hooks_)),
      cache_(std::move(other.cache_)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    (void)close();  // nothing can report it here; SQLite frees the handle all the same
    db_ = std::exchange(other.db_, nullptr);
    hooks_ = std::move(other.hooks_);
    cache_ = std::move(other.cache_);
  }
  return *this;
}

// A destructor has no one to report a failed close to; the handle is freed all the same.
Connection::~Connection() { (void)close(); }

Result<Connection> Connection::open(const std::filesystem::path& path, OpenFlags flags) {
  return open(std::string_view(path.native()), flags);
}

Result<Connection> Connection::open(std::string_view name, OpenFlags flags) {
  if (name.find('\0') != std::string_view::npos) {
    return std::unexpected(SqliteError::layer(SqliteErrorKind::InvalidArgument, SQLITE_CANTOPEN,
                                              "database path contains a NUL byte"));
  }
  std::string terminated(name);
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(terminated.c_str(), &db, static_cast<int>(flags), nullptr);
  if (rc != SQLITE_OK) {
    // SQLite hands back a handle even on failure (except out of memory); its
    // message names the cause, and it must still be closed.
    SqliteError error = db != nullptr ? SqliteError::from_connection(db, sqlite3_extended_errcode(db))
                                      : SqliteError::from_code(rc);
    sqlite3_close_v2(db);
    return std::unexpected(std::move(error));
  }
  sqlite3_extended_result_codes(db, 1);
  return Connection(db);
}

Status Connection::close() {
  if (db_ == nullptr) return {};
  if (cache_) cache_->clear();
  // Stop a handler from being called for a statement that outlives us.
  sqlite3_progress_handler(db_, 0, nullptr, nullptr);
  int rc = sqlite3_close_v2(std::exchange(db_, nullptr));
  if (rc != SQLITE_OK) return std::unexpected(SqliteError::from_code(rc));
  return {};
}

// ---------------------------------------------------------------- settings

Status Connection::set_busy_timeout(std::chrono::milliseconds timeout) {
  auto ms = timeout.count();
  int clamped = ms <= 0 ? 0 : (ms > INT_MAX ? INT_MAX : static_cast<int>(ms));
  int rc = sqlite3_busy_timeout(db_, clamped);
  if (rc != SQLITE_OK) return std::unexpected(error(rc));
  return {};
}

// ---------------------------------------------------------------- statements

Result<Statement> Connection::prepare(std::string_view sql, PrepareOptions options) {
  // prepare_v3 takes the length as an int; SQLite reports the same error for
  // texts it cannot take.
  if (sql.size() >= static_cast<std::size_t>(INT_MAX)) {
    return std::unexpected(SqliteError::from_code(SQLITE_TOOBIG));
  }
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  unsigned int prep_flags = options.persistent ? SQLITE_PREPARE_PERSISTENT : 0;
  int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), prep_flags, &stmt, &tail);
  if (rc != SQLITE_OK) return std::unexpected(error(rc));
  if (stmt == nullptr) {
    return std::unexpected(SqliteError::layer(SqliteErrorKind::InvalidArgument, SQLITE_MISUSE,
                                              "no SQL statement to prepare"));
  }
  std::size_t tail_offset = tail != nullptr ? static_cast<std::size_t>(tail - sql.data()) : sql.size();
  Statement statement(db_, stmt, tail_offset);
  if (options.trailing == TrailingSql::Refuse && tail_offset < sql.size()) {
    // Only white space and comments may follow: preparing them yields no statement.
    std::string_view rest = sql.substr(tail_offset);
    sqlite3_stmt* next = nullptr;
    int next_rc = sqlite3_prepare_v3(db_, rest.data(), static_cast<int>(rest.size()), 0, &next, nullptr);
    // A NUL byte ends what SQLite reads, so text behind one counts as more SQL.
    bool more = next_rc != SQLITE_OK || next != nullptr || rest.find('\0') != std::string_view::npos;
    sqlite3_finalize(next);
    if (more) {
      constexpr std::size_t kShown = 40;
      std::size_t start = rest.find_first_not_of(" \t\r\n\f\v");
      std::size_t offset = tail_offset + (start == std::string_view::npos ? 0 : start);
      std::string_view shown = sql.substr(offset, kShown);
      SqliteError refusal = SqliteError::layer(
          SqliteErrorKind::TrailingSql, SQLITE_MISUSE,
          fmt::format("multiple statements: SQL after the first statement at byte {}: {}{}", offset, shown,
                      sql.size() - offset > kShown ? "..." : ""));
      refusal.offset = offset;
      return std::unexpected(std::move(refusal));
    }
  }
  return statement;
}

Status Connection::exec(std::string_view sql) {
  // SQLite stops reading at a NUL byte: whatever follows would be skipped
  // without a word, so such a script is refused before anything runs.
  if (auto nul = sql.find('\0'); nul != std::string_view::npos) {
    SqliteError refusal = SqliteError::layer(SqliteErrorKind::InvalidArgument, SQLITE_MISUSE,
                                             fmt::format("SQL text contains a NUL byte at byte {}", nul));
    refusal.offset = nul;
    return std::unexpected(std::move(refusal));
  }
  while (!sql.empty()) {
    if (sql.size() >= static_cast<std::size_t>(INT_MAX)) {
      return std::unexpected(SqliteError::from_code(SQLITE_TOOBIG));
    }
    sqlite3_stmt* raw_stmt = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), 0, &raw_stmt, &tail);
    if (rc != SQLITE_OK) return std::unexpected(error(rc));
    std::size_t used = tail != nullptr ? static_cast<std::size_t>(tail - sql.data()) : sql.size();
    sql.remove_prefix(used);
    if (raw_stmt == nullptr) continue;  // white space or a comment
    Statement stmt(db_, raw_stmt, used);
    for (;;) {
      PLATFORM_TRY(StepResult step, stmt.step());
      if (step == StepResult::Done) break;
    }
  }
  return {};
}

Result<bool> Connection::stmt_readonly(std::string_view sql) {
  PLATFORM_TRY(Statement stmt, prepare(sql));
  return stmt.readonly();
}

Result<CachedStatement> Connection::prepare_cached(std::string_view sql) {
  if (auto idle = cache_->take(sql)) {
    return CachedStatement(cache_, std::string(sql), std::move(*idle));
  }
  PLATFORM_TRY(Statement stmt, prepare(sql, PrepareOptions{.persistent = true}));
  return CachedStatement(cache_, std::string(sql), std::move(stmt));
}

void Connection::set_statement_cache_capacity(std::size_t capacity) {
  cache_->capacity = capacity;
  cache_->trim(capacity);
}

std::size_t Connection::statement_cache_capacity() const { return cache_->capacity; }

std::size_t Connection::cached_statement_count() const { return cache_->entries.size(); }

void Connection::flush_statement_cache() { cache_->clear(); }

// ---------------------------------------------------------------- pragmas

Status Connection::set_pragma(std::string_view name, std::int64_t value) {
  PLATFORM_TRY_VOID(check_pragma_name(name));
  return exec(fmt::format("PRAGMA {}={}", name, value));
}

Status Connection::set_pragma(std::string_view name, std::string_view value) {
  PLATFORM_TRY_VOID(check_pragma_name(name));
  return exec(fmt::format("PRAGMA {}={}", name, quote_literal(value)));
}

namespace {
[[nodiscard]] Result<Statement> pragma_row(Connection& db, std::string_view name) {
  PLATFORM_TRY_VOID(check_pragma_name(name));
  PLATFORM_TRY(Statement stmt, db.prepare(fmt::format("PRAGMA {}", name)));
  PLATFORM_TRY(StepResult step, stmt.step());
  if (step == StepResult::Done || stmt.column_count() == 0) {
    return std::unexpected(SqliteError::layer(SqliteErrorKind::NoRow, SQLITE_NOTFOUND,
                                              fmt::format("pragma {} answered no row", name)));
  }
  return stmt;
}
}  // namespace

Result<std::int64_t> Connection::pragma_integer(std::string_view name) {
  PLATFORM_TRY(Statement stmt, pragma_row(*this, name));
  return stmt.get_int64(0);
}

Result<std::string> Connection::pragma_text(std::string_view name) {
  PLATFORM_TRY(Statement stmt, pragma_row(*this, name));
  // Pragmas answer numbers for some settings (e.g. synchronous); their text form is fine here.
  if (stmt.is_null(0)) return std::unexpected(stmt.get_text(0).error());
  return stmt.column_string(0);
}

// ---------------------------------------------------------------- state

std::int64_t Connection::changes() const { return sqlite3_changes64(db_); }

std::int64_t Connection::total_changes() const { return sqlite3_total_changes64(db_); }

std::int64_t Connection::last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }

bool Connection::is_autocommit() const { return sqlite3_get_autocommit(db_) != 0; }

void Connection::interrupt() const {
  if (db_ != nullptr) sqlite3_interrupt(db_);
}

void Connection::set_progress_handler(int every_n_ops, std::function<bool()> handler) {
  hooks_->progress = std::move(handler);
  if (!hooks_->progress || every_n_ops <= 0) {
    sqlite3_progress_handler(db_, 0, nullptr, nullptr);
    return;
  }
  auto trampoline = +[](void* context) -> int {
    auto* hooks = static_cast<Hooks*>(context);
    return hooks->progress() ? 1 : 0;
  };
  // hooks_ lives on the heap, so its address survives moves of the Connection.
  sqlite3_progress_handler(db_, every_n_ops, trampoline, hooks_.get());
}

void Connection::clear_progress_handler() {
  sqlite3_progress_handler(db_, 0, nullptr, nullptr);
  hooks_->progress = nullptr;
}

std::string Connection::file_name(std::string_view schema) const {
  std::string terminated(schema);
  const char* name = sqlite3_db_filename(db_, terminated.c_str());
  return name != nullptr ? std::string(name) : std::string();
}

SqliteError Connection::error(int rc) const { return SqliteError::from_connection(db_, rc); }

}  // namespace platform::sqlite
