// tovrel/runtime/in_memory_document.h — a whole document held in memory.
//
// Documents the host generates itself (the large demonstration document, for
// one) never pass through the content store: they are built as one page record
// and one fresh block record per block, and turned into a runtime in one step:
//
//   InMemoryDocument doc{.document_id = 9, .version = 1};
//   doc.page_metadata.title = "Notes";
//   doc.blocks.push_back(new_block_record(1, RichBlockKind::heading(1), rich("Plan")));
//   auto rt = DocumentRuntime::from_document(doc);   // title "Plan", every payload resident
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tovrel/core/page_chrome.h"
#include "tovrel/runtime/height_model.h"

namespace tovrel::runtime {

// The page-level record of a document: its title and its icon and cover.
struct PageMetadata {
  std::optional<std::string> title;
  core::PageChrome chrome;
};

struct InMemoryDocument {
  std::uint64_t document_id = 0;
  std::uint64_t version = 0;
  PageMetadata page_metadata;
  std::vector<NewBlock> blocks;  // document order
};

// Index-record flag bits beside folded (bit 0): the block is locked, the block
// carries comments.
inline constexpr std::uint32_t kBlockFlagLocked = 1u << 1;
inline constexpr std::uint32_t kBlockFlagCommented = 1u << 2;

// The structural record of one block as a runtime built from memory indexes it:
// layout version and width bucket 0, dirty exactly when never measured.
core::BlockIndexRecord index_record_of(const NewBlock& block);

}  // namespace tovrel::runtime
