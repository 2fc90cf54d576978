// tovrel/core/document_links.h — links from a block to documents and blocks.
//
//   parse_document_link_url("tovrel://document/42/block/7")  → Block {42, 7}
//   parse_document_link_url("https://example.com")            → none
//   collect_document_links(payload) → the sorted, de-duplicated link targets
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "tovrel/core/block_payload.h"

namespace tovrel::core {

inline constexpr std::string_view kDocumentLinkPrefix = "tovrel://document/";

struct DocumentLinkTarget {
  std::uint64_t document_id = 0;
  std::optional<std::uint64_t> block_id;  // none: the whole document
  friend bool operator==(const DocumentLinkTarget&, const DocumentLinkTarget&) = default;
};

// parse_document_link_url: the target of "tovrel://document/<doc>" or
// "tovrel://document/<doc>/block/<block>" (decimal ids, an optional "+"),
// none for every other text. Never fails.
std::optional<DocumentLinkTarget> parse_document_link_url(std::string_view text);

enum class DocumentLinkKind : std::uint8_t { InlineLink, Embed };
// "inline_link" or "embed", as the link rows store it.
std::string_view document_link_kind_text(DocumentLinkKind k);

struct DocumentLinkRef {
  std::uint64_t target_document_id = 0;
  std::optional<std::uint64_t> target_block_id;
  DocumentLinkKind link_kind = DocumentLinkKind::InlineLink;
  friend bool operator==(const DocumentLinkRef&, const DocumentLinkRef&) = default;
  // document, then block (absent first), then kind (InlineLink first)
  friend auto operator<=>(const DocumentLinkRef&, const DocumentLinkRef&) = default;
};

// collect_document_links: the document links a block's payload holds, sorted
// and without repeats. Rich text, table cells, image captions and collection
// titles are scanned for Link and DocumentLink marks; an embed contributes its
// URL; every other payload gives nothing.
std::vector<DocumentLinkRef> collect_document_links(const BlockPayload& payload);

}  // namespace tovrel::core
