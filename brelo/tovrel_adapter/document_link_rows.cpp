// brelo/tovrel_adapter/document_link_rows.cpp — errors and link kinds of stored backlink rows.
#include "brelo/tovrel_adapter/document_link_rows.h"

#include "platform/base/debug_format.h"

namespace brelo::tovrel_adapter {

StorageError backlink_source_block_invalid() { return StorageError::corrupt("backlink source block id is invalid"); }
StorageError backlink_target_document_invalid() {
  return StorageError::corrupt("backlink target document id is invalid");
}
StorageError backlink_target_block_invalid() { return StorageError::corrupt("backlink target block id is invalid"); }

StorageResult<tovrel::core::DocumentLinkKind> parse_backlink_kind(std::string_view text) {
  if (text == "inline_link") return tovrel::core::DocumentLinkKind::InlineLink;
  if (text == "embed") return tovrel::core::DocumentLinkKind::Embed;
  return std::unexpected(StorageError::corrupt("unknown backlink kind " + platform::base::debug_quoted(text)));
}

}  // namespace brelo::tovrel_adapter
