#include "tovrel/core/block_records_json.h"

#include <cmath>

namespace tovrel::core {
namespace {

namespace pj = platform::json;
using pj::field;

constexpr auto kAttrs = pj::record("BlockAttrs", field("color", &BlockAttrs::color),
                                   field("background_color", &BlockAttrs::background_color),
                                   field("text_align", &BlockAttrs::text_align), field("indent", &BlockAttrs::indent),
                                   field("folded", &BlockAttrs::folded), field("locked", &BlockAttrs::locked),
                                   field("custom", &BlockAttrs::custom));

// Heights have no JSON form unless finite. A non-finite estimate would be
// written as null, which every reader refuses, so the whole record (and the
// transaction or checkpoint holding it) would become unreadable; it is
// written as 0.0 instead, and a non-finite measurement as absent.
struct FiniteHeightCodec {
  static pj::Status read(pj::Reader& r, double& out) { return pj::Codec<double>::read(r, out); }
  static void write(pj::Writer& w, double v) { w.f64(std::isfinite(v) ? v : 0.0); }
};
struct FiniteOptionalHeightCodec {
  static pj::Status read(pj::Reader& r, std::optional<double>& out) {
    return pj::Codec<std::optional<double>>::read(r, out);
  }
  static void write(pj::Writer& w, const std::optional<double>& v) {
    if (v && std::isfinite(*v)) w.f64(*v);
    else w.null();
  }
};

constexpr auto kLayoutMeta = pj::record(
    "BlockLayoutMeta", field("block_id", &BlockLayoutMeta::block_id),
    field("estimated_height", &BlockLayoutMeta::estimated_height).with<FiniteHeightCodec>(),
    field("measured_height", &BlockLayoutMeta::measured_height).with<FiniteOptionalHeightCodec>(),
    field("width_bucket", &BlockLayoutMeta::width_bucket), field("layout_version", &BlockLayoutMeta::layout_version),
    field("dirty", &BlockLayoutMeta::dirty));

constexpr auto kIndex = pj::record("BlockIndexRecord", field("id", &BlockIndexRecord::id),
                                   field("parent_id", &BlockIndexRecord::parent_id),
                                   field("depth", &BlockIndexRecord::depth),
                                   field("kind_tag", &BlockIndexRecord::kind_tag),
                                   field("flags", &BlockIndexRecord::flags),
                                   field("layout_meta", &BlockIndexRecord::layout_meta));

constexpr auto kPayloadRecord = pj::record(
    "BlockPayloadRecord", field("block_id", &BlockPayloadRecord::block_id),
    field("content_version", &BlockPayloadRecord::content_version), field("kind", &BlockPayloadRecord::kind),
    field("payload", &BlockPayloadRecord::payload));

}  // namespace

std::string stored_block_attrs_to_json(const StoredBlockAttrs& attrs) { return pj::to_json(attrs); }
pj::Result<StoredBlockAttrs> stored_block_attrs_from_json(std::string_view text) {
  return pj::from_json<StoredBlockAttrs>(text);
}

}  // namespace tovrel::core

namespace platform::json {
using namespace tovrel::core;

TOVREL_SCHEMA_CODEC(BlockAttrs, kAttrs)
TOVREL_SCHEMA_CODEC(BlockLayoutMeta, kLayoutMeta)
TOVREL_SCHEMA_CODEC(BlockIndexRecord, kIndex)
TOVREL_SCHEMA_CODEC(BlockPayloadRecord, kPayloadRecord)

Status Codec<StoredBlockAttrs>::read(Reader& r, StoredBlockAttrs& out) {
  return kAttrs.read_as(r, out, Expecting("struct StoredBlockAttrs"));
}
void Codec<StoredBlockAttrs>::write(Writer& w, const StoredBlockAttrs& v) { kAttrs.write(w, v); }

}  // namespace platform::json
