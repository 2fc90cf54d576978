// platform/sqlite/error.h — the one error type of the SQLite layer.
//
// Every fallible call of the layer returns Result<T> = std::expected<T, SqliteError>.
// A SqliteError either comes from SQLite itself (kind Sqlite: the primary and
// extended result codes and SQLite's own message text, sqlite3_errmsg, falling
// back to sqlite3_errstr) or from the layer's own checks (wrong parameter count,
// trailing SQL, a column of the wrong type, ...), whose texts are the layer's.
//
//   if (auto r = stmt.step(); !r) {
//     log(display(r.error()));              // "UNIQUE constraint failed: tags.name"
//     if (r.error().extended_code == SQLITE_CONSTRAINT_UNIQUE) ...
//   }
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <sqlite3.h>  // the SQLITE_* result codes compared against `code` and `extended_code`

#include "platform/base/result.h"

namespace platform::sqlite {

enum class SqliteErrorKind : std::uint8_t {
  Sqlite,               // reported by SQLite: codes and message are SQLite's
  WrongParameterCount,  // the statement needs another number of parameters
  UnknownParameter,     // a named parameter the statement does not have
  TrailingSql,          // more SQL after the first statement where one was asked for
  InvalidColumnType,    // a checked column read found another storage class
  IntegerOutOfRange,    // an unsigned value that does not fit SQLite's signed 64 bits
  InvalidArgument,      // a name or path the layer refuses before reaching SQLite
  NoRow,                // a statement expected to answer a row answered none
};

struct SqliteError {
  SqliteErrorKind kind = SqliteErrorKind::Sqlite;
  int code = 0;           // primary result code (SQLITE_CONSTRAINT, ...), extended_code & 0xff
  int extended_code = 0;  // extended result code (SQLITE_CONSTRAINT_UNIQUE, ...)
  std::string message;    // SQLite's text for kind Sqlite, the layer's text otherwise
  // Byte offset into the SQL text the error refers to, when known: where a
  // syntax error was found (sqlite3_error_offset) or where trailing SQL starts.
  std::optional<std::size_t> offset;

  // True for errors SQLite reported (as opposed to the layer's own checks).
  bool is_database_error() const { return kind == SqliteErrorKind::Sqlite; }

  // An error reported by SQLite with result code `rc`: the message is the
  // connection's sqlite3_errmsg when it belongs to `rc`, else sqlite3_errstr(rc).
  static SqliteError from_connection(sqlite3* db, int rc);
  // An error with result code `rc` and SQLite's generic text for it.
  static SqliteError from_code(int rc);
  // One of the layer's own errors. `code` is the SQLite code closest in meaning
  // (SQLITE_RANGE for parameters, SQLITE_MISMATCH for column types, SQLITE_MISUSE otherwise).
  static SqliteError layer(SqliteErrorKind kind, int code, std::string message);
};

// The error's text: SQLite's message for kind Sqlite (e.g. "UNIQUE constraint
// failed: t.x", "near \"selec\": syntax error"), the layer's message otherwise
// (e.g. "wrong number of parameters: 0 given, 1 needed").
std::string display(const SqliteError& error);

// Diagnostic form with the codes: "UNIQUE constraint failed: t.x (code 2067: constraint failed)".
std::string debug_string(const SqliteError& error);

// Name of a kind, as written in debug output ("Sqlite", "TrailingSql", ...).
std::string_view kind_name(SqliteErrorKind kind);

template <class T>
using Result = std::expected<T, SqliteError>;
using Status = std::expected<void, SqliteError>;

}  // namespace platform::sqlite
