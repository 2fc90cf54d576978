#include "tovrel/core/block_payload_row.h"

#include "platform/base/format.h"
#include "tovrel/core/block_payload_json.h"
#include "tovrel/core/rich_block_kind_json.h"

namespace tovrel::core {

namespace {
bool opaque_domain_refused(const BlockPayload& payload) {
  const auto* opaque = payload.get_if<OpaqueBody>();
  return opaque != nullptr && opaque->envelope.domain != EnvelopeDomain::BlockPayload;
}
namespace bpre = block_payload_row_error;
}  // namespace

std::string display(const BlockPayloadRowError& e) {
  if (const auto* opaque = std::get_if<bpre::OpaqueDomain>(&e)) {
    return fmt::format("block {}: {}", opaque->block_id, kOpaqueDomainMessage);
  }
  if (const auto* payload = std::get_if<bpre::InvalidPayloadJson>(&e)) {
    return "invalid persisted block payload JSON: " + payload->reader_error;
  }
  return "invalid persisted block kind JSON: " + std::get<bpre::InvalidKindJson>(e).reader_error;
}

std::expected<BlockPayloadRowValues, BlockPayloadRowError> block_payload_row_values(const BlockPayloadRecord& record) {
  if (opaque_domain_refused(record.payload)) return std::unexpected(bpre::OpaqueDomain{record.block_id});
  BlockPayloadRowValues row;
  row.kind_tag = rich_block_kind_u16_tag(record.kind);
  row.kind_json.reserve(128);
  row.payload_json.reserve(128);
  {
    platform::json::Writer w(row.kind_json);
    rich_block_kind_serialize(w, record.kind);
  }
  {
    platform::json::Writer w(row.payload_json);
    block_payload_serialize(w, record.payload);
  }
  row.plain_text = record.payload.plain_text();
  row.byte_len = row.payload_json.size();
  return row;
}

std::expected<BlockPayloadRecord, BlockPayloadRowError> decode_block_payload_row(std::uint64_t block_id,
                                                                                 std::uint64_t content_version,
                                                                                 std::string_view kind_json,
                                                                                 std::string_view payload_json) {
  auto payload = parse_block_payload_json(payload_json);
  if (!payload) return std::unexpected(bpre::InvalidPayloadJson{payload.error().to_string()});
  if (opaque_domain_refused(*payload)) return std::unexpected(bpre::OpaqueDomain{block_id});
  auto kind = platform::json::from_json<RichBlockKind>(kind_json);
  if (!kind) return std::unexpected(bpre::InvalidKindJson{kind.error().to_string()});
  return BlockPayloadRecord{block_id, content_version, std::move(*kind), std::move(*payload)};
}

}  // namespace tovrel::core
