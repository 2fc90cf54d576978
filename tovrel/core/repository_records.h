// tovrel/core/repository_records.h — the bodies of a document in the snapshot repository.
//
// A document travels as its metadata, one structural record, attribute pair
// and payload record per block, and the assets it uses. Every writer has a
// measuring twin giving the exact byte count without producing the text:
//   std::uint64_t n = measure_record(meta);             // == to_json(meta).size()
//   std::uint64_t m = measure_list_element(rec, false);  // one more for the comma
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/saturating.h"
#include "platform/json/json.h"
#include "tovrel/core/block_records_json.h"
#include "tovrel/core/codec_macros.h"

namespace tovrel::core {

struct RepositoryDocumentMetadata {
  std::uint64_t document_id = 0;
  std::string title;
  std::optional<std::string> icon_json;   // carried as text, never parsed here
  std::optional<std::string> cover_json;
  std::uint64_t structure_version = 0;
  std::uint64_t content_version = 0;
  std::uint64_t layout_version = 0;
  std::uint64_t schema_version = 0;
  friend bool operator==(const RepositoryDocumentMetadata&, const RepositoryDocumentMetadata&) = default;
};

struct RepositoryDocumentAsset {
  std::uint64_t block_id = 0;  // 0: an asset of the page itself
  std::uint64_t asset_id = 0;
  std::string role;
  std::string file_name;
  std::string media_type;
  std::uint64_t size_bytes = 0;
  std::string checksum;
  std::string original_source;
  std::string repository_path;
  friend bool operator==(const RepositoryDocumentAsset&, const RepositoryDocumentAsset&) = default;
};

// The single-object snapshot: read, never written by the program.
struct RepositoryDocumentSnapshot {
  std::string content_id;
  RepositoryDocumentMetadata metadata;
  std::vector<BlockIndexRecord> records;
  std::vector<BlockAttrsPair> block_attrs;
  std::vector<BlockPayloadRecord> payloads;
  std::vector<RepositoryDocumentAsset> assets;
  friend bool operator==(const RepositoryDocumentSnapshot&, const RepositoryDocumentSnapshot&) = default;
};

// The exact bytes the compact writer produces for one record.
template <class T>
std::uint64_t measure_record(const T& record) {
  return platform::json::json_size(record);
}
// The same for an element of a list: a comma before every element but the first.
template <class T>
std::uint64_t measure_list_element(const T& record, bool first) {
  return platform::base::saturating_add<std::uint64_t>(measure_record(record), first ? 0 : 1);
}
// Appends an element to a list being written ("[" and "]" are the caller's).
template <class T>
void write_list_element(std::string& out, const T& record, bool first) {
  if (!first) out += ',';
  platform::json::write_json(out, record);
}

}  // namespace tovrel::core

TOVREL_DECLARE_CODEC(tovrel::core::RepositoryDocumentMetadata);
TOVREL_DECLARE_CODEC(tovrel::core::RepositoryDocumentAsset);
TOVREL_DECLARE_CODEC(tovrel::core::RepositoryDocumentSnapshot);
