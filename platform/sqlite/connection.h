// platform/sqlite/connection.h — one SQLite connection (RAII over sqlite3*).
//
// A thin layer over SQLite's C interface: errors are values (SqliteError, see
// error.h), nothing throws, and nothing hides what SQLite does. Usage:
//
//   #include "platform/sqlite/connection.h"
//   #include "platform/sqlite/transaction.h"
//   using namespace platform::sqlite;
//
//   Status open_and_write(const std::filesystem::path& path) {
//     PLATFORM_TRY(Connection db, Connection::open(path, OpenFlags::ReadWrite | OpenFlags::Create |
//                                                       OpenFlags::NoMutex));
//     PLATFORM_TRY_VOID(db.set_busy_timeout(std::chrono::milliseconds(5000)));
//     PLATFORM_TRY_VOID(db.set_pragma("foreign_keys", "ON"));     // PRAGMA foreign_keys='ON'
//     PLATFORM_TRY_VOID(db.set_pragma("journal_mode", "WAL"));
//     PLATFORM_TRY_VOID(db.set_pragma("cache_size", -1024));      // PRAGMA cache_size=-1024
//     PLATFORM_TRY_VOID(db.exec("CREATE TABLE IF NOT EXISTS t(id BLOB PRIMARY KEY, n INTEGER) STRICT;"
//                            "CREATE INDEX IF NOT EXISTS t_n ON t(n);"));   // a batch
//
//     PLATFORM_TRY(Transaction tx, Transaction::begin(db));       // "BEGIN DEFERRED"
//     PLATFORM_TRY(Statement insert, db.prepare("INSERT INTO t(id, n) VALUES (?1, ?2)"));
//     std::array<std::uint8_t, 16> id{};                     // a 16-byte id binds as a BLOB
//     PLATFORM_TRY_VOID(insert.bind_all(id, 42));
//     PLATFORM_TRY(std::int64_t changed, insert.execute());      // rows changed: 1
//     PLATFORM_TRY(std::int64_t updated,
//               db.execute("UPDATE t SET n = n + 1 WHERE n = ?1", 42));
//     return tx.commit();          // leaving without commit() rolls back
//   }
//
//   // Reading rows: see statement.h. A cached statement (prepare_cached) goes back
//   // to the connection's cache, reset and unbound, when the handle is dropped:
//   PLATFORM_TRY(CachedStatement stmt, db.prepare_cached("SELECT n FROM t WHERE id = ?1"));
//   PLATFORM_TRY_VOID(stmt->bind(1, id));
//
//   // Bounding a query's run time (the handler returns true to interrupt; the
//   // statement then fails with SQLITE_INTERRUPT "interrupted"):
//   auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
//   db.set_progress_handler(1000, [deadline] { return std::chrono::steady_clock::now() > deadline; });
//   ...
//   db.clear_progress_handler();
//
// Threads: a connection opened with NoMutex must be used by one thread at a
// time; interrupt() may be called from any thread while the connection is open.
// Statements and cached statements may outlive the Connection object (it is
// closed with sqlite3_close_v2, which waits for the last statement), but must
// not be used after it is gone.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/sqlite/error.h"
#include "platform/sqlite/statement.h"
#include "platform/sqlite/statement_cache.h"

struct sqlite3;

namespace platform::sqlite {

// Flags of sqlite3_open_v2, combinable with |.
enum class OpenFlags : int {
  None = 0,
  ReadOnly = 0x00000001,   // SQLITE_OPEN_READONLY
  ReadWrite = 0x00000002,  // SQLITE_OPEN_READWRITE
  Create = 0x00000004,     // SQLITE_OPEN_CREATE
  Uri = 0x00000040,        // SQLITE_OPEN_URI: "file:..." names with query parameters
  NoMutex = 0x00008000,    // SQLITE_OPEN_NOMUTEX: no per-connection mutex (one user thread)
  FullMutex = 0x00010000,  // SQLITE_OPEN_FULLMUTEX: serialised access from any thread
};
constexpr OpenFlags operator|(OpenFlags a, OpenFlags b) {
  return static_cast<OpenFlags>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr bool has_flag(OpenFlags flags, OpenFlags flag) {
  return (static_cast<int>(flags) & static_cast<int>(flag)) == static_cast<int>(flag);
}

// What prepare does with SQL after the first statement.
enum class TrailingSql : std::uint8_t {
  Ignore,  // prepare the first statement only; tail_offset() tells where the rest starts
  Refuse,  // fail with SqliteErrorKind::TrailingSql (offset = where it starts) unless
           // only white space and comments follow
};

struct PrepareOptions {
  // SQLITE_PREPARE_PERSISTENT: a hint that the statement is kept and reused.
  bool persistent = false;
  TrailingSql trailing = TrailingSql::Ignore;
};

class Connection {
 public:
  // Opens (or with Create, creates) the database file. Extended result codes
  // are switched on. A path with a NUL byte fails with InvalidArgument; SQLite's
  // own failures (e.g. "unable to open database file") come back as kind Sqlite.
  [[nodiscard]] static Result<Connection> open(const std::filesystem::path& path,
                                               OpenFlags flags = OpenFlags::ReadWrite | OpenFlags::Create);
  // The same with the name as SQLite takes it (":memory:", "file:...?mode=ro" with Uri).
  [[nodiscard]] static Result<Connection> open(std::string_view name, OpenFlags flags);
  // The same for names held in strings (so neither of the above is ambiguous).
  [[nodiscard]] static Result<Connection> open(const std::string& name,
                                               OpenFlags flags = OpenFlags::ReadWrite | OpenFlags::Create) {
    return open(std::string_view(name), flags);
  }
  [[nodiscard]] static Result<Connection> open(const char* name,
                                               OpenFlags flags = OpenFlags::ReadWrite | OpenFlags::Create) {
    return open(std::string_view(name), flags);
  }

  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  // Finalises the cached statements and closes (sqlite3_close_v2). Safe to call twice.
  [[nodiscard]] Status close();
  bool is_open() const { return db_ != nullptr; }

  // SQLite's busy handler waits up to `timeout` for a lock held by another
  // connection before a statement fails with SQLITE_BUSY. Zero switches it off.
  [[nodiscard]] Status set_busy_timeout(std::chrono::milliseconds timeout);

  // Runs every statement of `sql` in order (a batch, e.g. a migration script);
  // rows are ignored. Stops at the first failure. A text with a NUL byte is
  // refused (InvalidArgument) before anything runs.
  [[nodiscard]] Status exec(std::string_view sql);

  // Prepares the first statement of `sql`, binds `args` to parameters 1..N
  // (the count must match), steps to the end and returns the rows changed.
  template <class... Args>
  [[nodiscard]] Result<std::int64_t> execute(std::string_view sql, const Args&... args) {
    PLATFORM_TRY(Statement stmt, prepare(sql));
    PLATFORM_TRY_VOID(stmt.bind_all(args...));
    return stmt.execute();
  }

  // sqlite3_prepare_v3 of the first statement in `sql`. Texts of 2,147,483,647
  // bytes or more fail with SQLITE_TOOBIG ("string or blob too big") unprepared.
  // A text holding only white space or comments fails with SQLITE_MISUSE.
  [[nodiscard]] Result<Statement> prepare(std::string_view sql, PrepareOptions options = {});

  // A statement from the connection's cache (keyed by the exact SQL text),
  // prepared persistent on a miss. The handle puts it back, reset and with its
  // bindings cleared, when dropped. See statement_cache.h.
  [[nodiscard]] Result<CachedStatement> prepare_cached(std::string_view sql);
  // Capacity of the cache (least recently used statements are finalised beyond it).
  void set_statement_cache_capacity(std::size_t capacity);
  std::size_t statement_cache_capacity() const;
  // Number of statements idle in the cache.
  std::size_t cached_statement_count() const;
  // Finalises every idle cached statement.
  void flush_statement_cache();

  // Whether `sql` (its first statement) would leave the database file unchanged
  // (sqlite3_stmt_readonly after preparing it).
  [[nodiscard]] Result<bool> stmt_readonly(std::string_view sql);

  // PRAGMA name=value. Integers are written as plain digits, texts as a
  // single-quoted SQL literal; a row the pragma answers is ignored. `name` is a
  // pragma name, optionally "schema.name"; anything else fails with InvalidArgument.
  [[nodiscard]] Status set_pragma(std::string_view name, std::int64_t value);
  [[nodiscard]] Status set_pragma(std::string_view name, std::string_view value);
  [[nodiscard]] Status set_pragma(std::string_view name, const char* value) {
    return set_pragma(name, std::string_view(value));
  }
  // PRAGMA name: the first column of the first row. InvalidColumnType when it is
  // not of that type, NoRow when the pragma answers no row.
  [[nodiscard]] Result<std::int64_t> pragma_integer(std::string_view name);
  [[nodiscard]] Result<std::string> pragma_text(std::string_view name);

  // Rows changed by the most recent INSERT/UPDATE/DELETE, and since opening.
  std::int64_t changes() const;
  std::int64_t total_changes() const;
  std::int64_t last_insert_rowid() const;
  // False while a transaction is open (after BEGIN, until COMMIT/ROLLBACK).
  bool is_autocommit() const;

  // Makes the running statement fail with SQLITE_INTERRUPT. Any thread.
  void interrupt() const;

  // Calls `handler` about every `every_n_ops` virtual-machine instructions of
  // a running statement; returning true interrupts the statement (SQLITE_INTERRUPT).
  // Replaces any earlier handler.
  void set_progress_handler(int every_n_ops, std::function<bool()> handler);
  void clear_progress_handler();

  // The file of the schema ("main" by default); empty for a temporary or
  // in-memory database.
  std::string file_name(std::string_view schema = "main") const;

  // The last error of the connection as a SqliteError with result code `rc`.
  SqliteError error(int rc) const;

  // Escape hatch for facilities the layer does not wrap (backup, WAL checkpoints, ...).
  sqlite3* raw() const { return db_; }

 private:
  struct Hooks;
  explicit Connection(sqlite3* db);

  sqlite3* db_ = nullptr;
  std::unique_ptr<Hooks> hooks_;                        // progress handler, stable address
  std::shared_ptr<detail::StatementCacheState> cache_;  // shared with CachedStatement handles
};

}  // namespace platform::sqlite
