// brelo/tovrel_adapter/runtime_document_id.cpp — the stored runtime document id check.
#include "brelo/tovrel_adapter/runtime_document_id.h"

#include "platform/base/format.h"

namespace brelo::tovrel_adapter {

StorageResult<std::uint64_t> check_runtime_document_id(std::int64_t value) {
  if (value > 0) return static_cast<std::uint64_t>(value);
  return std::unexpected(StorageError::corrupt(fmt::format("invalid runtime document id {}", value)));
}

}  // namespace brelo::tovrel_adapter
