// Fuzz target: the block payload and block kind readers. Well-formed input
// never fails (it becomes Unknown), and Unknown content is written back byte
// for byte.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tovrel/core/block_payload_json.h"
#include "tovrel/core/document_links.h"
#include "tovrel/core/rich_block_kind_json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tovrel::core;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto p = parse_block_payload_json(text)) {
    const std::string once = block_payload_to_json(*p);
    if (const auto* u = p->get_if<UnknownWire>(); u && once != u->json) __builtin_trap();
    auto again = parse_block_payload_json(once);
    if (!again || block_payload_to_json(*again) != once) __builtin_trap();
    (void)p->plain_text();
    (void)collect_document_links(*p);
  }
  if (auto k = platform::json::from_json<RichBlockKind>(text)) {
    const std::string once = rich_block_kind_to_json(*k);
    auto again = platform::json::from_json<RichBlockKind>(once);
    if (!again || rich_block_kind_to_json(*again) != once) __builtin_trap();
  }
  return 0;
}
