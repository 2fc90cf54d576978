#include "tovrel/runtime/document_runtime.h"

#include <chrono>
#include <cmath>

#include "platform/base/saturating.h"
#include "platform/base/unicode.h"
#include "tovrel/runtime/diagnostics_log.h"
#include "tovrel/runtime/height_model.h"
#include "tovrel/runtime/table_layout.h"

namespace tovrel::runtime {

using core::RichBlockKind;
using platform::base::saturating_add;
using V = RichBlockKind::Variant;
using Clock = std::chrono::steady_clock;

namespace {
constexpr std::uint16_t kWhiteboardTag = 16;
constexpr std::uint16_t kVideoTag = 33;
constexpr std::uint16_t kHeading1Tag = 2;

void fit_layout_meta(core::BlockIndexRecord& r, const std::unordered_map<BlockId, double>& table_heights,
                     const std::unordered_map<BlockId, double>& video_heights) {
  auto& m = r.layout_meta;
  if (r.kind_tag == kWhiteboardTag && std::abs(effective_height(m) - 480.0) >= 0.5) {
    m.estimated_height = 480.0;
    m.measured_height.reset();
    m.dirty = true;
  }
  if (auto it = table_heights.find(r.id); it != table_heights.end()) {
    m.estimated_height = it->second;
    m.measured_height = it->second;
    m.dirty = false;
  }
  if (r.kind_tag == kVideoTag) {
    auto it = video_heights.find(r.id);
    const double v = it == video_heights.end() ? 498.0 : it->second;
    const bool keep = m.measured_height && *m.measured_height == v && std::abs(effective_height(m) - v) < 0.5;
    if (!keep) {
      m.estimated_height = v;
      m.measured_height = v;
      m.dirty = false;
    }
  }
}
}  // namespace

PagePolicy demo_page_policy() {
  PagePolicy p;
  p.max_blocks = 128;
  p.target_height = 3000.0;
  p.max_wide_costs[0] = 32768;
  p.max_wide_costs[1] = 2000;
  p.max_flagged = 8;
  p.max_units = 512;
  return p;
}

std::expected<DocumentRuntime, RuntimeError> DocumentRuntime::from_index(
    std::uint64_t document_id, std::vector<core::BlockIndexRecord> records,
    std::vector<core::BlockPayloadRecord> payload_window, std::uint64_t version, double viewport_height,
    std::uint64_t window_limit, const PagePolicy& policy) {
  const std::uint64_t record_count = records.size();
  // 1-4: the resident kinds are authoritative over stale stored tags, and
  // table, video and whiteboard heights are fitted before anything is indexed.
  std::unordered_map<BlockId, const RichBlockKind*> window_kinds;
  std::unordered_map<BlockId, double> table_heights, video_heights;
  window_kinds.reserve(payload_window.size());
  for (const auto& p : payload_window) {
    window_kinds.insert_or_assign(p.block_id, &p.kind);
    if (const auto* t = p.payload.get_if<core::TablePayload>(); t && p.kind.is(V::Table)) {
      table_heights.insert_or_assign(p.block_id, static_cast<double>(table_layout_height(*t)));
    }
    if (p.kind.is(V::Video)) video_heights.insert_or_assign(p.block_id, estimate_block_height(p.kind, p.payload, 800.0));
  }
  BlockId max_id = 0;
  for (auto& r : records) {
    if (!window_kinds.empty()) {
      if (auto it = window_kinds.find(r.id); it != window_kinds.end()) r.kind_tag = core::rich_block_kind_u16_tag(*it->second);
    }
    fit_layout_meta(r, table_heights, video_heights);
    max_id = std::max(max_id, r.id);
  }

  DocumentRuntime rt;
  auto t0 = Clock::now();
  auto structure = build_structure_index(document_id, std::move(records), version);
  if (!structure) return std::unexpected(runtime_error::InvalidDocumentIndex{structure.error()});
  log_timing_if_slow("runtime.document_index", t0, record_count);

  t0 = Clock::now();
  auto lists = build_list_projection(*structure);
  log_timing_if_slow("runtime.document.list_projection_cache", t0, record_count);

  t0 = Clock::now();
  auto visible = VisibleIndex::rebuild(*structure);
  log_timing_if_slow("runtime.document.visible_index", t0, record_count);

  t0 = Clock::now();
  auto heights = HeightIndex::from_positions(structure->layout_metas, visible.structure_positions);
  if (!heights) return std::unexpected(runtime_error::InvalidDemoHeights{heights.error()});
  log_timing_if_slow("runtime.layout.height_index", t0, record_count);

  t0 = Clock::now();
  auto pages = PageLayout::build_pages(*heights, policy);
  if (!pages) return std::unexpected(runtime_error::InvalidDemoPages{pages.error()});
  const PageLayoutIdentity identity{document_id, visible.structure_version, visible.visibility_version, 0, 1, 0};
  log_timing_if_slow("runtime.layout.page_layout", t0, pages->pages().size());

  const double total = heights->total();
  if (!std::isfinite(viewport_height) || viewport_height < 0.0) {
    return std::unexpected(runtime_error::InvalidDemoScroll{scroll_target_error::InvalidCoordinate{"viewport_height"}});
  }
  if (!std::isfinite(total) || total < 0.0) {
    return std::unexpected(runtime_error::InvalidDemoScroll{scroll_target_error::InvalidCoordinate{"model_total_height"}});
  }

  const std::uint64_t visible_count = visible.count();
  rt.structure_.install(std::move(*structure), std::move(lists), std::move(visible));
  rt.layout_.install_built(std::move(*heights), std::move(*pages), identity, policy, viewport_height);
  rt.data_.set_identity(document_id, version, saturating_add<BlockId>(max_id, 1));
  rt.payloads_.set_window(0, std::min<std::uint64_t>(visible_count, window_limit));
  for (auto& record : payload_window) rt.install_resident_record(std::move(record));
  rt.refresh_title();
  return rt;
}

void DocumentRuntime::install_resident_record(core::BlockPayloadRecord record) {
  record = rebuild_table_runtime(install_payload(std::move(record)));
  const std::uint64_t bytes = resident_block_estimated_bytes(record);
  const std::uint64_t version = record.content_version;
  const BlockId id = record.block_id;
  payloads_.edit_residency().record_resident(std::make_shared<const ResidentPayload>(std::move(record)), bytes);
  payloads_.edit_residency().record_loaded_version(id, version);
}

core::BlockPayloadRecord DocumentRuntime::rebuild_table_runtime(core::BlockPayloadRecord record) {
  const BlockId id = record.block_id;
  if (record.kind.is(V::Table)) {
    record.payload = coerce_payload_to_kind(record.kind, std::move(record.payload));
    auto* table = record.payload.get_if<core::TablePayload>();
    bool any_cell = false;
    for (const auto& r : table->rows) any_cell = any_cell || !r.cells.empty();
    auto existing = data_.table_runtimes().find(id);
    if (any_cell || existing == data_.table_runtimes().end()) {
      data_.set_table_runtime(id, std::make_shared<TableRuntime>(make_table_runtime(std::move(*table))));
    }
    record.payload = *data_.table_runtimes().at(id)->payload;
    data_.drop_text_model(id);
  } else {
    data_.drop_table(id);
    data_.update_text_model(record);
  }
  return record;
}

std::expected<std::pair<RichBlockKind, SharedTableRuntime>, RuntimeError> DocumentRuntime::table_runtime(
    BlockId id) const {
  const ResidentPayload* r = resident(id);
  if (r == nullptr) return std::unexpected(runtime_error::MissingPayload{id});
  auto it = data_.table_runtimes().find(id);
  if (it == data_.table_runtimes().end()) return std::unexpected(runtime_error::MissingTableRuntime{id});
  return std::pair{r->kind, it->second};
}

void DocumentRuntime::seed_ids_from_store(std::uint64_t highest_transaction_id, BlockId highest_block_id) {
  data_.seed_ids(highest_transaction_id, highest_block_id);
}

std::uint64_t DocumentRuntime::take_transaction_id() { return data_.take_transaction_id(); }

BlockId DocumentRuntime::allocate_block_id() {
  return data_.allocate_block_id([&](BlockId id) { return structure_.index().position_of(id).has_value(); });
}

std::optional<RichBlockKind> DocumentRuntime::block_kind(BlockId id) const {
  if (const ResidentPayload* r = resident(id)) return r->kind;
  if (auto p = structure_.index().position_of(id))
    return core::rich_block_kind_from_u16_tag(structure_.index().kind_tags[*p]);
  return std::nullopt;
}

std::optional<std::string> DocumentRuntime::first_heading_title() const {
  // The title is the first level-1 heading with text, in document order. Only
  // resident payloads have text, so the candidates are the resident blocks
  // (few) rather than the whole structure.
  std::optional<std::size_t> best;
  std::string best_text;
  for (const auto& [id, handle] : payloads_.residency().resident) {
    if (!handle || !handle->kind.is(V::Heading) || handle->kind.level() != 1) continue;
    const auto p = structure_.index().position_of(id);
    if (!p || (best && *best < *p)) continue;
    const std::string text = handle->payload.plain_text();
    const std::string_view trimmed = platform::base::trim_white_space(text);
    if (trimmed.empty()) continue;
    best = *p;
    best_text = std::string(trimmed);
  }
  if (!best) return std::nullopt;
  // A level-1 heading before it whose payload is out of memory may be the
  // title: the answer is unknown, so a later heading must not take its place.
  const auto& tags = structure_.index().kind_tags;
  for (std::size_t i = 0; i < *best; ++i) {
    if (tags[i] == kHeading1Tag && resident(structure_.index().ids[i]) == nullptr) return std::nullopt;
  }
  return best_text;
}

void DocumentRuntime::refresh_title() {
  auto t = first_heading_title();
  if (t && t != data_.title()) data_.set_title(std::move(t));
}

void DocumentRuntime::refresh_derived_title() {
  data_.bump_revision();
  refresh_title();
}

bool DocumentRuntime::ai_preview_is_current(const InlineAiPreview& p) const {
  for (const auto& [id, version] : p.sources) {
    const ResidentPayload* r = resident(id);
    if (r == nullptr || r->content_version != version) return false;
  }
  if (p.captured_selection) {
    if (!selection_.selected_blocks().empty() || !selection_.document_selection() || !p.selection) return false;
    const auto& a = *selection_.document_selection();
    const auto& b = *p.selection;
    const SelectionKind kind = a.anchor == a.focus ? SelectionKind::Caret : SelectionKind::Range;
    return a.anchor == b.anchor && a.focus.block_id == b.focus.block_id && a.focus.offset == b.focus.offset &&
           kind == p.selection_kind;
  }
  if (selection_.document_selection() || !selection_.selected_blocks().empty()) return false;
  if (!p.caret) return true;
  return selection_.editing_session() && selection_.focused_block() == p.caret->first &&
         selection_.editing_session()->caret() == p.caret->second;
}

}  // namespace tovrel::runtime
