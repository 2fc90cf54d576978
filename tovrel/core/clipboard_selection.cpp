#include "tovrel/core/clipboard_selection.h"

#include <unordered_map>

#include "platform/base/hash.h"
#include "platform/base/saturating.h"
#include "platform/base/unicode.h"
#include "tovrel/core/block_payload_json.h"
#include "tovrel/core/rich_block_kind_json.h"

namespace tovrel::core {

namespace pj = platform::json;

// ---- plain text and checksum ---------------------------------------------------

namespace {
template <class Items, class TextOf>
std::string join_lines(const Items& items, TextOf&& text_of) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += '\n';
    out += text_of(items[i]);
  }
  return out;
}
}  // namespace

std::string ClipboardSelection::plain_text() const {
  struct Visit {
    std::string operator()(const InlineSelection& s) const { return rich_text_plain_text(s.spans); }
    std::string operator()(const DocumentLinkSelection& s) const { return s.href; }
    std::string operator()(const TextFragmentsSelection& s) const {
      return join_lines(s.fragments, [](const ClipboardBlockFragment& f) { return rich_text_plain_text(f.spans); });
    }
    std::string operator()(const BlocksSelection& s) const {
      return join_lines(s.blocks, [](const ClipboardBlock& b) { return b.payload.plain_text(); });
    }
    std::string operator()(const TableSelection& s) const { return table_rows_plain_text(s.table.rows); }
  };
  return std::visit(Visit{}, static_cast<const variant&>(*this));
}

std::uint64_t ClipboardSelection::checksum(std::string_view extra) const {
  std::string json;
  json.reserve(128);
  pj::write_json(json, *this);
  return platform::base::Fnv1a64().update(json).update(extra).value();
}

// ---- link and source safety -------------------------------------------------------

namespace {

// TAB, CR and LF removed (URL parsers drop them, so "java\tscript:" is
// "javascript:"), then White_Space trimmed at both ends.
std::string clean_target(std::string_view raw) {
  std::string s;
  s.reserve(raw.size());
  for (char c : raw)
    if (c != '\t' && c != '\r' && c != '\n') s += c;
  return std::string(platform::base::trim_white_space(s));
}

bool has_parent_segment(std::string_view s) {
  std::size_t start = 0;
  for (std::size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == '/' || s[i] == '\\') {
      if (s.substr(start, i - start) == "..") return true;
      start = i + 1;
    }
  }
  return false;
}

// The lower-cased scheme of an absolute URL, or none for a relative one.
std::optional<std::string> scheme_of(std::string_view s) {
  if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0]))) return std::nullopt;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == ':') {
      std::string scheme(s.substr(0, i));
      for (char& ch : scheme) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      return scheme;
    }
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
  }
  return std::nullopt;
}

bool passes_basic_rules(const std::string& s) {
  return s.find('\0') == std::string::npos && !has_parent_segment(s);
}

bool is_document_link(const std::string& s) { return s.starts_with("tovrel://document/") || s.starts_with("brelo://doc/"); }

}  // namespace

bool is_safe_link_target(std::string_view target) {
  const std::string s = clean_target(target);
  if (s.empty()) return true;
  if (!passes_basic_rules(s)) return false;
  const auto scheme = scheme_of(s);
  if (!scheme) return false;
  if (*scheme == "http" || *scheme == "https" || *scheme == "mailto") return true;
  return is_document_link(s);
}

bool is_safe_media_source(std::string_view source) {
  const std::string s = clean_target(source);
  if (s.empty()) return true;
  if (!passes_basic_rules(s)) return false;
  const auto scheme = scheme_of(s);
  if (!scheme) return s.starts_with("assets/");
  if (*scheme == "http" || *scheme == "https") return true;
  return *scheme == "asset" && s.starts_with("asset://");
}

bool is_safe_embed_url(std::string_view url) {
  if (is_safe_media_source(url)) return true;
  const std::string s = clean_target(url);
  return passes_basic_rules(s) && s.starts_with("tovrel://document/");
}

// ---- size, kind and tree checks -------------------------------------------------------

namespace {

bool links_safe(const std::vector<InlineSpan>& spans) {
  for (const auto& span : spans)
    for (const auto& mark : span.marks)
      if (mark.has_href() && !is_safe_link_target(mark.value)) return false;
  return true;
}

bool add_within(std::uint64_t& total, std::uint64_t n, std::uint64_t limit) {
  platform::base::saturating_add_assign(total, n);
  return total <= limit;
}

bool rich_text_ok(const std::vector<InlineSpan>& spans, ClipboardCounts& counts) {
  return add_within(counts.spans, spans.size(), kClipboardMaxSpans) && links_safe(spans);
}

template <class Entry>
bool form_tree(const std::vector<Entry>& entries) {
  std::unordered_map<std::uint64_t, std::uint16_t> depth_of;
  depth_of.reserve(entries.size());
  for (const Entry& e : entries) {
    if (depth_of.contains(e.source_id)) return false;
    if (e.parent_source_id) {
      auto parent = depth_of.find(*e.parent_source_id);
      if (parent == depth_of.end() || parent->second == UINT16_MAX) return false;
      if (e.depth != parent->second + 1) return false;
    }
    depth_of.emplace(e.source_id, e.depth);
  }
  return true;
}

using KV = RichBlockKind::Variant;
using PV = BlockPayload::Variant;

bool kind_allows(const RichBlockKind& kind, PV p) {
  switch (kind.variant()) {
    case KV::Code: return p == PV::Code;
    case KV::Html: return p == PV::Html;
    case KV::Table: return p == PV::Table;
    case KV::Whiteboard: return p == PV::Whiteboard;
    case KV::Image: return p == PV::Image || p == PV::Empty;
    case KV::Video: return p == PV::Video || p == PV::Empty;
    case KV::File:
    case KV::Attachment: return p == PV::File || p == PV::Empty;
    case KV::MindMap: return p == PV::Whiteboard || p == PV::Empty;
    case KV::Embed: return p == PV::Embed || p == PV::Empty;
    case KV::Divider:
    case KV::Separator: return p == PV::Empty;
    case KV::Database: return p == PV::Table || p == PV::Collection || p == PV::Empty;
    case KV::Custom: return p == PV::RichText || p == PV::Code || p == PV::Opaque;
    default: return p == PV::RichText || p == PV::Code;
  }
}

bool payload_ok(const BlockPayload& payload, ClipboardCounts& counts) {
  if (const auto* rt = payload.get_if<RichTextBody>()) return rich_text_ok(rt->spans, counts);
  if (const auto* t = payload.get_if<TablePayload>()) return table_within_clipboard_limits(*t, counts);
  if (const auto* img = payload.get_if<ImagePayload>())
    return rich_text_ok(img->caption, counts) && is_safe_media_source(img->source);
  if (const auto* v = payload.get_if<VideoPayload>())
    return rich_text_ok(v->caption, counts) && is_safe_media_source(v->source) &&
           (!v->poster || is_safe_media_source(*v->poster));
  if (const auto* c = payload.get_if<CollectionPayload>())
    return rich_text_ok(c->title, counts) && c->properties.size() <= kClipboardMaxProperties &&
           c->views.size() <= kClipboardMaxViews;
  if (const auto* f = payload.get_if<FilePayload>()) return is_safe_media_source(f->source);
  if (const auto* e = payload.get_if<EmbedPayload>()) return is_safe_embed_url(e->url);
  if (const auto* o = payload.get_if<OpaqueBody>())
    return o->envelope.domain == EnvelopeDomain::BlockPayload && o->envelope.body.size() <= kClipboardMaxTextBytes;
  if (const auto* u = payload.get_if<UnknownWire>()) return u->json.size() <= kClipboardMaxTextBytes;
  return true;
}

}  // namespace

bool table_grid_within_cell_limit(const TablePayload& table) {
  return platform::base::saturating_mul<std::uint64_t>(table.rows.size(), table.column_count()) <= kClipboardMaxCells;
}

bool table_within_clipboard_limits(const TablePayload& table, ClipboardCounts& counts) {
  if (table.rows.size() > kClipboardMaxTableRows) return false;
  if (table.column_count() > kClipboardMaxTableColumns) return false;
  // Normalising makes every row as wide as the widest: a few rows of many
  // cells and many rows of one cell pass the counts below yet would grow to
  // rows × columns cells; that product is bounded by the cell limit too.
  if (!table_grid_within_cell_limit(table)) return false;
  for (const auto& row : table.rows) {
    if (!add_within(counts.cells, row.cells.size(), kClipboardMaxCells)) return false;
    for (const auto& cell : row.cells)
      if (!rich_text_ok(cell.spans, counts)) return false;
  }
  return true;
}

bool fragments_within_clipboard_limits(const std::vector<ClipboardBlockFragment>& fragments) {
  for (const auto& f : fragments) {
    switch (f.kind.variant()) {
      case KV::Code: case KV::Html: case KV::Table: case KV::Image: case KV::Video: case KV::File: case KV::Attachment:
      case KV::Whiteboard: case KV::MindMap: case KV::Embed: case KV::Divider: case KV::Separator: case KV::Database:
        return false;
      default: break;
    }
    if (f.spans.size() > kClipboardMaxSpans || !links_safe(f.spans)) return false;
  }
  return true;
}

bool fragments_form_tree(const std::vector<ClipboardBlockFragment>& fragments) { return form_tree(fragments); }
bool blocks_form_tree(const std::vector<ClipboardBlock>& blocks) { return form_tree(blocks); }

bool blocks_within_clipboard_limits(const std::vector<ClipboardBlock>& blocks) {
  ClipboardCounts counts;
  for (const auto& b : blocks) {
    const bool exempt = b.kind.is(KV::Unknown) || b.payload.is(PV::Unknown);
    if (!exempt && !kind_allows(b.kind, b.payload.variant())) return false;
    if (!payload_ok(b.payload, counts)) return false;
  }
  return true;
}

// ---- JSON ------------------------------------------------------------------------

namespace {

using pj::field;
using F = ClipboardBlockFragment;
using B = ClipboardBlock;

constexpr auto kFragment = pj::record(
    "ClipboardBlockFragment", field("source_id", &F::source_id), field("parent_source_id", &F::parent_source_id),
    field("depth", &F::depth), field("kind", &F::kind), field("spans", &F::spans), field("boundary", &F::boundary),
    field("starts_at_block_start", &F::starts_at_block_start), field("ends_at_block_end", &F::ends_at_block_end));
constexpr auto kBlock =
    pj::record("ClipboardBlock", field("source_id", &B::source_id), field("parent_source_id", &B::parent_source_id),
               field("depth", &B::depth), field("kind", &B::kind), field("payload", &B::payload));
constexpr auto kSelection = pj::tagged_enum<ClipboardSelection>(
    "ClipboardSelection", pj::struct_variant<InlineSelection>("Inline", field("spans", &InlineSelection::spans)),
    pj::struct_variant<DocumentLinkSelection>("DocumentLink", field("label", &DocumentLinkSelection::label),
                                              field("href", &DocumentLinkSelection::href)),
    pj::struct_variant<TextFragmentsSelection>("TextFragments", field("fragments", &TextFragmentsSelection::fragments)),
    pj::struct_variant<BlocksSelection>("Blocks", field("blocks", &BlocksSelection::blocks)),
    pj::struct_variant<TableSelection>("Table", field("table", &TableSelection::table)));

}  // namespace
}  // namespace tovrel::core

namespace platform::json {
using namespace tovrel::core;
TOVREL_SCHEMA_CODEC(ClipboardBlockFragment, kFragment)
TOVREL_SCHEMA_CODEC(ClipboardBlock, kBlock)
TOVREL_SCHEMA_CODEC(ClipboardSelection, kSelection)
}  // namespace platform::json
