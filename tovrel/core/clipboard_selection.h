// tovrel/core/clipboard_selection.h — what the editor puts on the clipboard, and its checks.
//
// A copied selection is described twice: as plain text for other programs and
// as a `ClipboardSelection` (a run of rich text, a document link, text across
// blocks, whole blocks, or part of a table). On paste the selection is checked
// against size, kind, tree and link rules before it is used as structure.
//
//   {"Inline":{"spans":[…]}}   {"DocumentLink":{"label":"Doc","href":"tovrel://document/7"}}
//   {"TextFragments":{"fragments":[…]}}   {"Blocks":{"blocks":[…]}}   {"Table":{"table":{…}}}
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/json/json.h"
#include "tovrel/core/block_payload.h"
#include "tovrel/core/codec_macros.h"
#include "tovrel/core/rich_block_kind.h"
#include "tovrel/core/table_payload.h"

namespace tovrel::core {

enum class FragmentBoundary : std::uint8_t { StartPartial, Full, EndPartial };

struct ClipboardBlockFragment {
  std::uint64_t source_id = 0;
  std::optional<std::uint64_t> parent_source_id;
  std::uint16_t depth = 0;
  RichBlockKind kind;
  std::vector<InlineSpan> spans;
  FragmentBoundary boundary = FragmentBoundary::Full;
  bool starts_at_block_start = false;
  bool ends_at_block_end = false;
  friend bool operator==(const ClipboardBlockFragment&, const ClipboardBlockFragment&) = default;
};

struct ClipboardBlock {
  std::uint64_t source_id = 0;
  std::optional<std::uint64_t> parent_source_id;
  std::uint16_t depth = 0;
  RichBlockKind kind;
  BlockPayload payload;
  friend bool operator==(const ClipboardBlock&, const ClipboardBlock&) = default;
};

struct InlineSelection {
  std::vector<InlineSpan> spans;
  friend bool operator==(const InlineSelection&, const InlineSelection&) = default;
};
struct DocumentLinkSelection {
  std::string label;
  std::string href;
  friend bool operator==(const DocumentLinkSelection&, const DocumentLinkSelection&) = default;
};
struct TextFragmentsSelection {
  std::vector<ClipboardBlockFragment> fragments;
  friend bool operator==(const TextFragmentsSelection&, const TextFragmentsSelection&) = default;
};
struct BlocksSelection {
  std::vector<ClipboardBlock> blocks;
  friend bool operator==(const BlocksSelection&, const BlocksSelection&) = default;
};
struct TableSelection {
  TablePayload table;
  friend bool operator==(const TableSelection&, const TableSelection&) = default;
};

struct ClipboardSelection
    : std::variant<InlineSelection, DocumentLinkSelection, TextFragmentsSelection, BlocksSelection, TableSelection> {
  using variant::variant;
  // ClipboardSelection::plain_text: the text put on the clipboard beside it.
  std::string plain_text() const;
  // ClipboardSelection::checksum: FNV-1a over the selection's compact JSON,
  // then over `extra` (the plain text).
  std::uint64_t checksum(std::string_view extra) const;
};

// Limits of content pasted from anywhere.
inline constexpr std::uint64_t kClipboardMaxTableRows = 100000;
inline constexpr std::uint64_t kClipboardMaxTableColumns = 100000;
inline constexpr std::uint64_t kClipboardMaxCells = 1000000;
inline constexpr std::uint64_t kClipboardMaxSpans = 1000000;
inline constexpr std::uint64_t kClipboardMaxProperties = 1024;
inline constexpr std::uint64_t kClipboardMaxViews = 128;
inline constexpr std::uint64_t kClipboardMaxTextBytes = 8388608;
inline constexpr std::uint64_t kClipboardMaxFragments = 100000;
inline constexpr std::uint64_t kClipboardMaxBlocks = 100000;

struct ClipboardCounts {
  std::uint64_t spans = 0;
  std::uint64_t cells = 0;
};

// is_safe_link_target: a link target that may be pasted. TAB, CR and LF are
// removed and white space trimmed first (browsers ignore them inside a URL);
// the empty target is safe; otherwise only http, https, mailto and the
// document-link schemes are accepted, never a NUL byte or a ".." path segment.
bool is_safe_link_target(std::string_view target);
// is_safe_media_source: an image, video, poster or file source that may be
// pasted: empty, an http(s) address, or an asset reference ("asset://…" or a
// managed "assets/…" path), under the same cleaning and segment rules.
bool is_safe_media_source(std::string_view source);
// An embed's URL: a safe media source or a document link.
bool is_safe_embed_url(std::string_view url);

// Whether normalising the table cannot grow it beyond the cell limit: rows ×
// the widest row (or column list) at most kClipboardMaxCells. Every table read
// from outside passes this before it is normalised.
bool table_grid_within_cell_limit(const TablePayload& table);

bool table_within_clipboard_limits(const TablePayload& table, ClipboardCounts& counts);
bool fragments_within_clipboard_limits(const std::vector<ClipboardBlockFragment>& fragments);
bool fragments_form_tree(const std::vector<ClipboardBlockFragment>& fragments);
bool blocks_form_tree(const std::vector<ClipboardBlock>& blocks);
bool blocks_within_clipboard_limits(const std::vector<ClipboardBlock>& blocks);

constexpr auto json_schema(platform::json::Tag<FragmentBoundary>) {
  return platform::json::unit_enum<FragmentBoundary>("FragmentBoundary", "StartPartial", "Full", "EndPartial");
}

}  // namespace tovrel::core

TOVREL_DECLARE_CODEC(tovrel::core::ClipboardBlockFragment);
TOVREL_DECLARE_CODEC(tovrel::core::ClipboardBlock);
TOVREL_DECLARE_CODEC(tovrel::core::ClipboardSelection);
