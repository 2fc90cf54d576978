// brelo/tovrel_adapter/runtime_document_id.h — checking a runtime document id
// read back from storage.
//
//   PLATFORM_TRY(std::uint64_t id, check_runtime_document_id(stored));   // > 0
#pragma once

#include <cstdint>

#include "brelo/tovrel_adapter/storage_error.h"

namespace brelo::tovrel_adapter {

// A stored runtime document id: the value when above 0, else
// Corrupt("invalid runtime document id <value>").
[[nodiscard]] StorageResult<std::uint64_t> check_runtime_document_id(std::int64_t value);

}  // namespace brelo::tovrel_adapter
