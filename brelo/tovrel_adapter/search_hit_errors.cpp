// brelo/tovrel_adapter/search_hit_errors.cpp — the fixed texts of query-index hit errors.
#include "brelo/tovrel_adapter/search_hit_errors.h"

namespace brelo::tovrel_adapter {

StorageError search_block_id_invalid() { return StorageError::corrupt("workspace search block id is invalid"); }
StorageError search_block_kind_invalid() { return StorageError::corrupt("search block kind is invalid"); }
StorageError substring_result_without_binding() {
  return StorageError::corrupt("workspace substring result has no binding");
}
StorageError substring_block_id_invalid() { return StorageError::corrupt("workspace substring block id is invalid"); }

}  // namespace brelo::tovrel_adapter
