// brelo/tovrel_adapter/content_bindings.h — content documents of the product
// database and the runtime document ids the editor uses for them.
//
// The product database names a document by a 16-byte content id, the editor
// runtime by a positive 64-bit id; brelo_content_document_bindings holds the
// one-to-one mapping, created on first resolution and never changed.
//
//   PLATFORM_TRY(std::uint64_t id, resolve_runtime_document_id(*store, content_id));   // blocking
//   auto props = co_await load_document_properties(store, pool, content_id);       // a task
//   if (!props) show_error(props.error());     // the error's display text
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "brelo/tovrel_adapter/port_task.h"
#include "brelo/tovrel_adapter/storage_error.h"
#include "platform/sqlite/connection.h"
#include "platform/sqlite/statement.h"
#include "tovrel/core/document_links.h"

namespace brelo::tovrel_adapter {

class ContentStore;

using ContentDocumentId = std::array<std::uint8_t, 16>;

// The bound runtime id, nothing when unbound; a stored id of 0 or below is
// Corrupt("invalid runtime document id <value>"). Runs on `conn` as it is
// (inside the caller's transaction, if any).
[[nodiscard]] StorageResult<std::optional<std::uint64_t>> find_runtime_document_id(platform::sqlite::Connection& conn,
                                                                                   const ContentDocumentId& content_id);

// The runtime id of the content document, creating the binding when there is
// none: one above every bound id and every id embedded in a document key.
// Creation takes the writer lock and re-reads inside its transaction, so
// concurrent resolutions of one document agree on one row.
[[nodiscard]] StorageResult<std::uint64_t> resolve_runtime_document_id(ContentStore& store,
                                                                       const ContentDocumentId& content_id);

// One link that points at a document, as the properties view shows it.
struct DocumentBacklink {
  std::uint64_t source_document_id = 0;
  std::uint64_t source_block_id = 0;
  std::uint64_t target_document_id = 0;
  std::optional<std::uint64_t> target_block_id;
  tovrel::core::DocumentLinkKind link_kind = tovrel::core::DocumentLinkKind::InlineLink;
  bool target_live = false;
  friend bool operator==(const DocumentBacklink&, const DocumentBacklink&) = default;
};

// One row of the backlinks query (source document, source block, target
// document, target block or NULL, kind text, target-live flag).
[[nodiscard]] StorageResult<DocumentBacklink> decode_document_link_row(const platform::sqlite::Statement& stmt);

struct DocumentMedia {
  std::string file_name;
  std::string media_type;
  std::string role;
  std::uint64_t size_bytes = 0;
  friend bool operator==(const DocumentMedia&, const DocumentMedia&) = default;
};

struct DocumentProperties {
  std::vector<DocumentBacklink> backlinks;  // newest first, at most 100
  std::vector<DocumentMedia> media;
};

inline constexpr std::int64_t kBacklinkLimit = 100;

// The blocking parts of the properties load, each on its own writer-pool connection.
[[nodiscard]] StorageResult<std::vector<DocumentBacklink>> load_document_backlinks(ContentStore& store,
                                                                                   std::uint64_t document_id);
[[nodiscard]] StorageResult<std::vector<DocumentMedia>> load_document_media(ContentStore& store,
                                                                            std::uint64_t document_id);

// Resolves the runtime id, then reads backlinks and media concurrently on
// `pool`. A failure is the display text of the error that stopped it (the
// backlinks' failure before the media's).
platform::async::Task<std::expected<DocumentProperties, std::string>> load_document_properties(
    std::shared_ptr<ContentStore> store, platform::async::BlockingPool& pool, ContentDocumentId content_id);

}  // namespace brelo::tovrel_adapter
