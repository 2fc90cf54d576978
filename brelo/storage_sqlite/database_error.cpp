#include "brelo/storage_sqlite/database_error.h"

#include "platform/base/format.h"

namespace brelo::storage_sqlite {

std::string DatabaseWorkerError::display() const {
  switch (kind) {
    case Kind::Sqlite: return "SQLite failure: " + platform::sqlite::display(sqlite);
    case Kind::WorkerStopped: return "database worker stopped unexpectedly";
    case Kind::Initialization: return "database worker initialization failed: " + message;
    case Kind::Migration:
      return fmt::format("migration {} ({}) failed: {}", version, message,
                         platform::sqlite::display(sqlite));
  }
  return "database worker failed";
}

std::string ProductStoreError::display() const {
  switch (kind) {
    case Kind::Domain: return core::display(domain);
    case Kind::NotFound: return "resource not found";
    case Kind::PermissionDenied: return "permission denied";
    case Kind::Storage: return "storage failure: " + text;
    case Kind::EventPublication: return "event publication failure: " + text;
  }
  return "storage failure";
}

}  // namespace brelo::storage_sqlite
