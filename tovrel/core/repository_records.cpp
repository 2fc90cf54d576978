#include "tovrel/core/repository_records.h"

namespace tovrel::core {
namespace {

namespace pj = platform::json;
using pj::field;
using M = RepositoryDocumentMetadata;
using A = RepositoryDocumentAsset;
using S = RepositoryDocumentSnapshot;

constexpr auto kMetadata = pj::record(
    "RepositoryDocumentMetadata", field("document_id", &M::document_id), field("title", &M::title),
    field("icon_json", &M::icon_json), field("cover_json", &M::cover_json),
    field("structure_version", &M::structure_version), field("content_version", &M::content_version),
    field("layout_version", &M::layout_version), field("schema_version", &M::schema_version));

constexpr auto kAsset = pj::record(
    "RepositoryDocumentAsset", field("block_id", &A::block_id), field("asset_id", &A::asset_id),
    field("role", &A::role), field("file_name", &A::file_name), field("media_type", &A::media_type),
    field("size_bytes", &A::size_bytes), field("checksum", &A::checksum),
    field("original_source", &A::original_source), field("repository_path", &A::repository_path));

constexpr auto kSnapshot = pj::record(
    "RepositoryDocumentSnapshot", field("content_id", &S::content_id), field("metadata", &S::metadata),
    field("records", &S::records), field("block_attrs", &S::block_attrs), field("payloads", &S::payloads),
    field("assets", &S::assets).or_default());

}  // namespace
}  // namespace tovrel::core

namespace platform::json {
using namespace tovrel::core;
TOVREL_SCHEMA_CODEC(RepositoryDocumentMetadata, kMetadata)
TOVREL_SCHEMA_CODEC(RepositoryDocumentAsset, kAsset)
TOVREL_SCHEMA_CODEC(RepositoryDocumentSnapshot, kSnapshot)
}  // namespace platform::json
