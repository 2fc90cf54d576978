// tovrel/import_export/markdown_blocks.h — Markdown text to editor block records.
//
// A CommonMark parser finds the top-level blocks; whatever the editor cannot
// represent is kept verbatim as RawMarkdown, the rest goes through a small
// line converter (headings, lists and tasks, quotes, alerts, fenced code, pipe
// tables, rules).
//
//   auto md = parse_markdown_document("# Title\n\n- a\n  - b\n", 9, 100);
//   md.root_ids            → {100, 101}
//   md.blocks[2].parent    → 101 (depth 1)
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tovrel/core/block_payload.h"
#include "tovrel/core/rich_block_kind.h"
#include "tovrel/core/table_payload.h"

namespace tovrel::import_export {

struct BlockRecord {
  std::uint64_t id = 0;
  std::string id_text;
  core::RichBlockKind kind;
  core::BlockPayload payload;
  std::uint64_t document_id = 0;
  std::optional<std::uint64_t> parent;
  std::vector<std::uint64_t> children;
  std::uint16_t depth = 0;
  std::optional<std::string> markdown_source;  // RawMarkdown blocks only
};

struct MarkdownBlocks {
  std::vector<std::uint64_t> root_ids;
  std::vector<BlockRecord> blocks;  // creation order; a parent precedes its children
};

// Numbers created blocks from the first free id on; saturates at the top.
class BlockCounter {
 public:
  explicit BlockCounter(std::uint64_t next) : next_(next) {}
  std::uint64_t take() {
    std::uint64_t id = next_;
    if (next_ != UINT64_MAX) ++next_;
    return id;
  }

 private:
  std::uint64_t next_;
};

// A list item line: its indentation width (space 1, tab 4) and the item's
// kind and payload (id, parent and depth are the caller's).
struct ListItemLine {
  std::uint64_t indent = 0;
  core::RichBlockKind kind;
  core::BlockPayload payload;
};

// Appends a new block numbered by the counter (not yet a root nor a child).
BlockRecord& push_block(MarkdownBlocks& out, BlockCounter& counter, std::uint64_t document_id, core::RichBlockKind kind,
                        core::BlockPayload payload);

MarkdownBlocks parse_markdown_document(std::string_view text, std::uint64_t document_id, std::uint64_t next_block_id);
MarkdownBlocks convert_markdown_lines(std::string_view text, std::uint64_t document_id, BlockCounter& counter);
std::optional<ListItemLine> parse_list_item_line(std::string_view line);
// The text inside a whole-input "```markdown" (or "···md") fence; otherwise
// the text unchanged.
std::string unwrap_markdown_fence(std::string_view text);
// A run of '|' lines as a table: header, delimiter row, body. None when the
// second line is no delimiter row.
std::optional<core::TablePayload> import_markdown_table(const std::vector<std::string_view>& lines);
// Inline Markdown of one converted block to spans (never empty: an empty
// text gives one empty span).
std::vector<core::InlineSpan> inline_text_to_spans(std::string_view text);

}  // namespace tovrel::import_export
