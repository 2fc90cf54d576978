#include "brelo/storage_sqlite/readonly_query.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "brelo/core/name_rule.h"
#include "platform/base/utf8.h"

namespace brelo::storage_sqlite {

using platform::sqlite::ColumnType;
using platform::sqlite::StepResult;

namespace {

constexpr const char* kReadonlyRequired = "readonly SQL required: SELECT only";

std::string cell_text(const platform::sqlite::Statement& stmt, int column) {
  switch (stmt.column_type(column)) {
    case ColumnType::Null: return "NULL";
    case ColumnType::Integer: return std::to_string(stmt.column_int64(column));
    case ColumnType::Float: return format_real_cell(stmt.column_double(column));
    case ColumnType::Text: return platform::base::to_valid_utf8(stmt.column_text(column));
    case ColumnType::Blob: {
      static constexpr char kHex[] = "0123456789abcdef";
      std::string out = "0x";
      for (std::uint8_t byte : stmt.column_blob(column)) {
        out += kHex[byte >> 4];
        out += kHex[byte & 0xF];
      }
      return out;
    }
  }
  return {};
}

std::string table_line(const std::vector<std::string>& cells) {
  std::string line = "| ";
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) line += " | ";
    line += cells[i];
  }
  return line + " |";
}

}  // namespace

std::string format_real_cell(double value) {
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buf[512];
  auto [end, ec] = std::to_chars(buf, buf + sizeof(buf), value, std::chars_format::fixed);
  if (ec != std::errc()) return std::to_string(value);
  return std::string(buf, end);
}

std::expected<void, DatabaseWorkerError> check_readonly_sql(std::string_view sql) {
  if (sql.find(';') != std::string_view::npos || sql.size() < 6) return refuse(kReadonlyRequired);
  static constexpr std::string_view kSelect = "select";
  for (std::size_t i = 0; i < kSelect.size(); ++i) {
    char c = sql[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kSelect[i]) return refuse(kReadonlyRequired);
  }
  return {};
}

std::expected<std::string, DatabaseWorkerError> readonly_query_job(
    WriterContext& ctx, std::string_view sql, std::chrono::milliseconds time_limit) {
  PLATFORM_TRY(auto stmt, ctx.db.prepare(sql));
  // The prefix check alone does not make SQL read-only; SQLite's own verdict
  // on the prepared statement does.
  if (!stmt.readonly()) return refuse(kReadonlyRequired);
  const std::vector<std::string> names = stmt.column_names();
  PLATFORM_TRY_VOID(stmt.expect_parameter_count(0));

  const auto deadline = std::chrono::steady_clock::now() + time_limit;
  bool timed_out = false;
  ctx.db.set_progress_handler(1000, [deadline, &timed_out] {
    timed_out = std::chrono::steady_clock::now() > deadline;
    return timed_out;
  });
  struct ClearHandler {
    platform::sqlite::Connection& db;
    ~ClearHandler() { db.clear_progress_handler(); }
  } clear{ctx.db};

  std::vector<std::string> rows;
  bool limited = false;
  for (;;) {
    auto step = stmt.step();
    if (!step) {
      if (timed_out) {
        return refuse("readonly query exceeded its time limit of " +
                      std::to_string(time_limit.count()) + " ms");
      }
      return std::unexpected(step.error());
    }
    if (*step == StepResult::Done) break;
    if (static_cast<int>(rows.size()) == kReadonlyQueryRowLimit) {
      limited = true;
      break;
    }
    std::vector<std::string> cells;
    cells.reserve(names.size());
    for (int c = 0; c < static_cast<int>(names.size()); ++c) cells.push_back(cell_text(stmt, c));
    rows.push_back(table_line(cells));
  }

  std::string out = "Query results (" + std::to_string(rows.size()) + " rows):\n\n";
  out += table_line(names) + "\n|";
  for (std::size_t i = 0; i < names.size(); ++i) out += "---|";
  out += "\n";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) out += '\n';
    out += rows[i];
  }
  if (limited) {
    out += '\n' + table_line(std::vector<std::string>(names.size(), "...")) +
           "\n(output limited to 100 rows)";
  }
  return out;
}

}  // namespace brelo::storage_sqlite
