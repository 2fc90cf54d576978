// tovrel/core/block_payload_row.h — a block's kind and payload as the content store's rows hold them.
//
// The content store writes, per block, the numeric kind tag into `blocks` and
// the kind JSON, payload JSON, plain text and byte length into
// `block_payloads`; loading decodes the two texts back. The rules that both
// directions share live here:
//   auto row = block_payload_row_values(record);   // or "block 7: opaque block payload envelope …"
//   auto rec = decode_block_payload_row(7, 3, kind_json, payload_json);
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>

#include "tovrel/core/block_records.h"

namespace tovrel::core {

inline constexpr std::string_view kOpaqueDomainMessage = "opaque block payload envelope must use BlockPayload domain";

struct BlockPayloadRowValues {
  std::uint16_t kind_tag = 0;  // the unsigned 16-bit form of the kind tag
  std::string kind_json;
  std::string payload_json;
  std::string plain_text;
  std::uint64_t byte_len = 0;  // bytes of payload_json, not of the plain text
};

// Why a row is not written or read; the content store wraps its text as
// corrupt data.
namespace block_payload_row_error {
// "block <id>: opaque block payload envelope must use BlockPayload domain"
struct OpaqueDomain {
  std::uint64_t block_id = 0;
  friend bool operator==(const OpaqueDomain&, const OpaqueDomain&) = default;
};
// "invalid persisted block payload JSON: <reader error>"
struct InvalidPayloadJson {
  std::string reader_error;
  friend bool operator==(const InvalidPayloadJson&, const InvalidPayloadJson&) = default;
};
// "invalid persisted block kind JSON: <reader error>"
struct InvalidKindJson {
  std::string reader_error;
  friend bool operator==(const InvalidKindJson&, const InvalidKindJson&) = default;
};
}  // namespace block_payload_row_error
using BlockPayloadRowError =
    std::variant<block_payload_row_error::OpaqueDomain, block_payload_row_error::InvalidPayloadJson,
                 block_payload_row_error::InvalidKindJson>;
std::string display(const BlockPayloadRowError& e);

// The texts a store writes; refuses an Opaque payload whose envelope is not
// of the block_payload domain.
[[nodiscard]] std::expected<BlockPayloadRowValues, BlockPayloadRowError> block_payload_row_values(
    const BlockPayloadRecord& record);

// Decodes the two texts of a loaded row: the payload's and the kind's JSON
// errors, and the opaque-domain error of storing. Well-formed texts that match
// no form load as Unknown.
[[nodiscard]] std::expected<BlockPayloadRecord, BlockPayloadRowError> decode_block_payload_row(
    std::uint64_t block_id, std::uint64_t content_version, std::string_view kind_json, std::string_view payload_json);

}  // namespace tovrel::core
