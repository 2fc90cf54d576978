#include "platform/sqlite/error.h"

#include <sqlite3.h>

#include "platform/base/format.h"

namespace platform::sqlite {

SqliteError SqliteError::from_connection(sqlite3* db, int rc) {
  SqliteError error;
  error.extended_code = rc;
  error.code = rc & 0xff;
  // sqlite3_errmsg describes the connection's most recent failure; it belongs
  // to `rc` only when the connection recorded that same code (a bind or an
  // API misuse may leave an older message behind).
  if (db != nullptr && sqlite3_extended_errcode(db) == rc) {
    error.message = sqlite3_errmsg(db);
    int offset = sqlite3_error_offset(db);
    if (offset >= 0) error.offset = static_cast<std::size_t>(offset);
  } else {
    error.message = sqlite3_errstr(rc);
  }
  return error;
}

SqliteError SqliteError::from_code(int rc) {
  SqliteError error;
  error.extended_code = rc;
  error.code = rc & 0xff;
  error.message = sqlite3_errstr(rc);
  return error;
}

SqliteError SqliteError::layer(SqliteErrorKind kind, int code, std::string message) {
  SqliteError error;
  error.kind = kind;
  error.code = code & 0xff;
  error.extended_code = code;
  error.message = std::move(message);
  return error;
}

std::string display(const SqliteError& error) {
  if (!error.message.empty()) return error.message;
  return sqlite3_errstr(error.extended_code);
}

std::string debug_string(const SqliteError& error) {
  std::string text = fmt::format("{} (code {}: {}", display(error), error.extended_code,
                                 sqlite3_errstr(error.extended_code));
  if (error.kind != SqliteErrorKind::Sqlite) text += fmt::format(", {}", kind_name(error.kind));
  if (error.offset) text += fmt::format(", at byte {}", *error.offset);
  text += ")";
  return text;
}

std::string_view kind_name(SqliteErrorKind kind) {
  switch (kind) {
    case SqliteErrorKind::Sqlite: return "Sqlite";
    case SqliteErrorKind::WrongParameterCount: return "WrongParameterCount";
    case SqliteErrorKind::UnknownParameter: return "UnknownParameter";
    case SqliteErrorKind::TrailingSql: return "TrailingSql";
    case SqliteErrorKind::InvalidColumnType: return "InvalidColumnType";
    case SqliteErrorKind::IntegerOutOfRange: return "IntegerOutOfRange";
    case SqliteErrorKind::InvalidArgument: return "InvalidArgument";
    case SqliteErrorKind::NoRow: return "NoRow";
  }
  return "Unknown";
}

}  // namespace platform::sqlite
