#include "platform/sqlite/dump_testing.h"

#include <algorithm>
#include <vector>

#include "platform/base/format.h"

namespace platform::sqlite::testing {

namespace {

std::string render_value(const Statement& stmt, int i) {
  switch (stmt.column_type(i)) {
    case ColumnType::Integer: return fmt::format("{}", stmt.column_int64(i));
    case ColumnType::Float: return fmt::format("{:.17g}", stmt.column_double(i));
    case ColumnType::Text: return fmt::format("'{}'", stmt.column_text(i));
    case ColumnType::Blob: {
      std::string out = "x'";
      for (std::uint8_t b : stmt.column_blob(i)) out += fmt::format("{:02x}", b);
      return out + "'";
    }
    case ColumnType::Null: return "NULL";
  }
  return "?";
}

}  // namespace

Result<std::string> dump_tables(Connection& db) {
  std::vector<std::string> tables;
  {
    PLATFORM_TRY(Statement list, db.prepare("SELECT name FROM sqlite_schema WHERE type = 'table' AND "
                                         "sql NOT LIKE 'CREATE VIRTUAL TABLE%' ORDER BY name"));
    for (;;) {
      PLATFORM_TRY(StepResult step, list.step());
      if (step == StepResult::Done) break;
      tables.emplace_back(list.column_text(0));
    }
  }
  std::string out;
  for (const std::string& table : tables) {
    std::string quoted = "\"";
    for (char c : table) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    quoted += '"';
    PLATFORM_TRY(Statement rows, db.prepare("SELECT * FROM " + quoted));
    std::vector<std::string> lines;
    for (;;) {
      PLATFORM_TRY(StepResult step, rows.step());
      if (step == StepResult::Done) break;
      std::string line;
      for (int i = 0; i < rows.column_count(); ++i) {
        if (i > 0) line += '|';
        line += render_value(rows, i);
      }
      lines.push_back(std::move(line));
    }
    std::sort(lines.begin(), lines.end());
    out += table + '\n';
    for (const std::string& line : lines) out += "  " + line + '\n';
  }
  return out;
}

}  // namespace platform::sqlite::testing
