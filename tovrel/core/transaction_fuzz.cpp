// Fuzz target: the transaction reader. Whatever reads must write, read back
// and write the same bytes again.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tovrel/core/edit_transaction_json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tovrel::core;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto tx = edit_transaction_from_json(text);
  if (!tx) return 0;
  const std::string once = edit_transaction_to_json(*tx);
  auto again = edit_transaction_from_json(once);
  if (!again || edit_transaction_to_json(*again) != once) __builtin_trap();
  (void)decode_stored_transaction(VersionedEnvelope::wrap(EnvelopeDomain::Operation, {1, 1}, std::string(text)));
  return 0;
}
