#include "platform/sqlite/clock.h"

#include <string>

#include "platform/sqlite/connection.h"

namespace platform::sqlite {

Result<std::int64_t> unix_millis_now(Connection& db) {
  static const std::string kSql = "SELECT " + std::string(kUnixMillisNowSql);
  PLATFORM_TRY(Statement stmt, db.prepare(kSql));
  PLATFORM_TRY(StepResult step, stmt.step());
  (void)step;  // a SELECT without FROM always answers one row
  return stmt.get_int64(0);
}

}  // namespace platform::sqlite
