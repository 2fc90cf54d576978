// brelo/tovrel_adapter/search_hit_errors.h — the errors of decoding a
// query-index hit (a workspace search or substring result row).
//
//   display(substring_result_without_binding())
//     → "corrupt storage data: workspace substring result has no binding"
#pragma once

#include "brelo/tovrel_adapter/storage_error.h"

namespace brelo::tovrel_adapter {

StorageError search_block_id_invalid();           // "workspace search block id is invalid"
StorageError search_block_kind_invalid();         // "search block kind is invalid"
StorageError substring_result_without_binding();  // "workspace substring result has no binding"
StorageError substring_block_id_invalid();        // "workspace substring block id is invalid"

}  // namespace brelo::tovrel_adapter
