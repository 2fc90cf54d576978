// brelo/storage_sqlite/writer_context.h — what a job gets on the writer thread.
//
// The connection is the writer's only connection; the clock and the id source
// are the database's (injectable in tests). Jobs take one clock reading each.
#pragma once

#include <cstdint>

#include "platform/base/time.h"
#include "platform/base/uuid.h"
#include "platform/sqlite/connection.h"

namespace brelo::storage_sqlite {

struct WriterContext {
  platform::sqlite::Connection& db;
  const platform::base::Clock& clock;
  platform::base::IdSource& ids;

  std::int64_t now_ms() const { return clock.now_ms(); }
  platform::base::Uuid new_v7() { return ids.new_v7(); }
};

}  // namespace brelo::storage_sqlite
