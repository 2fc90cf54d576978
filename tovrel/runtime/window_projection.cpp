// The projection of one window of visible blocks for the view. Reads the
// runtime only; resident records and tables are shared, not copied.
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <unordered_map>

#include "platform/base/format.h"
#include "platform/base/trace.h"
#include "tovrel/runtime/diagnostics_log.h"
#include "tovrel/runtime/document_runtime.h"
#include "tovrel/runtime/table_projection_cache.h"

namespace tovrel::runtime {

using core::RichBlockKind;
using V = RichBlockKind::Variant;

double RenderWindow::local_total() const { return fenwick_prefix(local_tree, local_heights.size()); }

RenderWindow RenderWindow::with_placeholder(double height) {
  if (!std::isfinite(height) || height < 0.0) throw std::logic_error("placeholder height is validated before construction");
  RenderWindow w;
  w.placeholder = true;
  w.local_heights = {height};
  w.local_states = {kHeightEstimated};
  w.local_tree = fenwick_build(w.local_heights);
  w.local_height_count = 1;
  return w;
}

namespace {

[[noreturn]] void invariant(const char* message) { throw std::logic_error(message); }

std::uint64_t text_len(const DocumentRuntime& rt, BlockId id) {
  if (auto it = rt.data().text_models().find(id); it != rt.data().text_models().end()) return it->second.text.size();
  const ResidentPayload* r = rt.resident(id);
  if (r == nullptr) return 0;
  if (const auto* t = r->payload.get_if<core::RichTextBody>()) return core::rich_text_len(t->spans);
  if (const auto* c = r->payload.get_if<core::CodeBody>()) return c->text.size();
  if (const auto* h = r->payload.get_if<core::HtmlBody>()) return h->html.size();
  return 0;
}

}  // namespace

ProjectionWindow DocumentRuntime::project_block_heights(std::uint64_t core_start, std::uint64_t core_end,
                                                        std::uint64_t window_start, std::uint64_t window_end) const {
  ProjectionWindow w;
  w.scroll = layout_.scroll();
  w.placeholder = true;
  const std::uint64_t n_h = layout_.heights().len();
  const std::uint64_t w0 = std::min(window_start, n_h), w1 = std::min(window_end, n_h);
  const double top = *layout_.heights().prefix_height(w0);
  w.placeholder_height = std::max(*layout_.heights().prefix_height(std::max(w0, w1)) - top, 0.0);
  w.render_window.placeholder = true;
  w.core_start = core_start;
  w.core_end = core_end;
  w.window_start = window_start;
  w.window_end = window_end;
  std::vector<std::pair<BlockId, std::string>> reasons;
  for (std::uint64_t p = window_start; p < window_end && p < structure_.visible().count(); ++p) {
    const BlockId id = structure_.visible().ids[p];
    if (auto it = payloads_.residency().missing_reasons.find(id); it != payloads_.residency().missing_reasons.end()) {
      reasons.emplace_back(id, it->second);
    }
  }
  w.missing_reasons = std::move(reasons);
  w.bottom_padding = bottom_padding(layout_.scroll().viewport_height);
  w.height_above = top;
  w.height_below = std::max(layout_.pages().total() + w.bottom_padding - w.height_above - w.placeholder_height, 0.0);
  w.visible_count = structure_.visible().count();
  w.document_id = data_.document_id();
  w.generation = payloads_.projection_generation();
  w.height_change = layout_.scroll().height_change;
  w.all_resident = false;
  return w;
}

ProjectionWindow DocumentRuntime::build_window_projection(std::uint64_t core_start, std::uint64_t core_end,
                                                          std::uint64_t window_start,
                                                          std::uint64_t window_end) const {
  // 1. Clamp.
  const std::uint64_t n = structure_.visible().count();
  const std::uint64_t start = std::min(window_start, n);
  const std::uint64_t end0 = std::min(window_end, n);
  const std::uint64_t end = std::max(end0, start);
  // 2. Residency gate: a window with no resident block is one placeholder.
  const bool any_resident_map = !payloads_.residency().resident.empty();
  bool full = range_resident(start, end);
  if (!full && window_start < end0 && any_resident_map) {
    for (std::uint64_t p = start; p < end && !full; ++p)
      full = payloads_.residency().is_resident(structure_.visible().ids[p]);
  }
  if (!full) return project_block_heights(core_start, core_end, start, end);

  ProjectionWindow w;
  w.scroll = layout_.scroll();
  w.core_start = core_start;
  w.core_end = core_end;
  w.window_start = start;
  w.window_end = end;
  const std::uint64_t n_w = end - start;
  // 3-6. Window ids and their heights, from the page-local index when cached.
  auto& rw = w.render_window;
  rw.local_heights.reserve(n_w);
  rw.local_states.reserve(n_w);
  for (std::uint64_t i = start; i < end; ++i) {
    double h = 0.0;
    std::uint8_t st = 0;
    bool found = false;
    if (auto page = layout_.pages().page_of_block(i)) {
      if (auto it = layout_.page_local_indexes().find(*page); it != layout_.page_local_indexes().end()) {
        const auto& local = it->second;
        if (local.block_start_index > i) invariant("projection block range is covered by the global height index");
        const std::uint64_t k = i - local.block_start_index;
        if (k < local.heights.size() && k < local.states.size()) {
          h = local.heights[k];
          st = local.states[k];
          found = true;
        }
      }
    }
    if (!found) {
      if (i >= std::min(layout_.heights().heights().size(), layout_.heights().states().size())) {
        invariant("projection block range is covered by the global height index");
      }
      h = layout_.heights().heights()[i];
      st = layout_.heights().states()[i];
    }
    if (!is_valid_block_height(h)) invariant("projection local heights are valid");
    rw.local_heights.push_back(h);
    rw.local_states.push_back(st);
  }
  rw.local_tree = fenwick_build(rw.local_heights);
  rw.block_count = n_w;
  rw.local_height_count = rw.local_heights.size();
  if (rw.local_height_count != n_w) invariant("projection render window is valid");
  rw.block_lookup.reserve(n_w);
  for (std::uint64_t i = start; i < end; ++i)
    rw.block_lookup.insert_or_assign(structure_.visible().ids[i], std::pair{structure_.visible().ids[i], 1u});

  // 7. Selection spans by block.
  std::unordered_map<BlockId, BlockSelectionSpan> spans;
  if (selection_.document_selection()) {
    auto ordered = core::order_selection_endpoints(*selection_.document_selection(), structure_.index().positions);
    if (const auto* o = std::get_if<core::OrderedSelection>(&ordered)) {
      auto p0 = structure_.index().position_of(o->start.block_id);
      auto p1 = structure_.index().position_of(o->end.block_id);
      if (p0 && p1) {
        for (std::uint64_t i = start; i < end; ++i) {
          const BlockId id = structure_.visible().ids[i];
          const auto p = structure_.index().position_of(id);
          if (!p || *p < *p0 || *p > *p1) continue;
          if (*p0 == *p1) {
            spans[id] = {false, o->start.offset, o->end.offset};
          } else if (*p == *p0) {
            spans[id] = {false, o->start.offset, text_len(*this, id)};
          } else if (*p == *p1) {
            spans[id] = {false, 0, o->end.offset};
          } else {
            spans[id] = {true, 0, 0};
          }
        }
      }
    }
  }
  // 8. Runs of two or more wholly covered blocks form the block selection.
  std::unordered_set<BlockId> in_block_selection;
  if (!spans.empty()) {
    std::vector<BlockId> run;
    bool run_ok = true;
    auto close_run = [&] {
      if (run.size() >= 2 && run_ok) in_block_selection.insert(run.begin(), run.end());
      run.clear();
      run_ok = true;
    };
    for (std::uint64_t i = start; i < end; ++i) {
      const BlockId id = structure_.visible().ids[i];
      auto it = spans.find(id);
      if (it == spans.end()) {
        close_run();
        continue;
      }
      run.push_back(id);
      if (!it->second.whole) {
        const ResidentPayload* r = resident(id);
        if (r == nullptr || it->second.start != 0 || it->second.end != r->payload.plain_text().size()) run_ok = false;
      }
    }
    close_run();
  }

  // 9. Blocks.
  const bool table_trace = platform::base::trace_enabled("TOVREL_TRACE_TABLE", platform::base::TraceRule::ExactTruthy);
  const bool session = selection_.editing_session().has_value();
  const auto composed = composed_focus_text();
  w.blocks.reserve(n_w);
  for (std::uint64_t k = 0; k < n_w; ++k) {
    const BlockId id = structure_.visible().ids[start + k];
    ProjectedBlock b;
    b.block_id = id;
    b.visible_index = start + k;
    const std::size_t p = structure_.index().position_of(id).value_or(start + k);
    if (p >= structure_.index().layout_metas.size())
      invariant("projection block range is covered by the global height index");
    const bool focused_here = session && selection_.focused_block() == id;
    if (focused_here && selection_.composition() && selection_.composition()->block_id == id && composed) {
      if (auto text = surface_text_for_block(id)) {
        const auto [s, e] = core::grapheme_snap_range(*text, selection_.composition()->range_start,
                                                      selection_.composition()->range_end);
        (void)e;
        b.composition_range = std::pair{s, s + selection_.composition()->preedit.size()};
      }
    }
    // Payload and kind.
    const auto res_it = payloads_.residency().resident.find(id);
    bool rec_shows_runtime_table = false;
    const bool is_resident = res_it != payloads_.residency().resident.end();
    auto tr_it = data_.table_runtimes().find(id);
    if (is_resident) {
      SharedResidentPayload rec = res_it->second;
      if (tr_it != data_.table_runtimes().end() && rec->kind.is(V::Table)) {
        rec = payloads_.table_cache().record_with_table(id, rec, tr_it->second->payload);
        rec_shows_runtime_table = true;
      } else if (rec->kind.is(V::Table)) {
        const auto* t = rec->payload.get_if<core::TablePayload>();
        bool usable = false;
        if (t) {
          for (const auto& r : t->rows) usable = usable || !r.cells.empty();
        }
        if (!usable) rec = std::make_shared<const ResidentPayload>(install_payload(*rec));
      }
      b.kind = rec->kind;
      b.payload = std::move(rec);
    } else {
      b.kind = core::rich_block_kind_from_u16_tag(structure_.index().kind_tags[p]);
      b.placeholder = true;
    }
    if (auto it = spans.find(id); it != spans.end()) b.selection = it->second;
    // Layout metadata, fitted for images and tables.
    b.layout = structure_.index().layout_metas[p];
    if (b.kind.is(V::Image) && effective_height(b.layout) < 260.0) {
      b.layout.estimated_height = 260.0;
      b.layout.measured_height.reset();
      b.layout.dirty = true;
    }
    if (b.kind.is(V::Table) && b.payload) {
      if (const auto* t = b.payload->payload.get_if<core::TablePayload>()) {
        // The record shows the runtime's table when there is one: measure that
        // handle, the one drawn below, so both share one measurement.
        const auto handle = tr_it != data_.table_runtimes().end() && rec_shows_runtime_table
                                ? tr_it->second->payload
                                : std::shared_ptr<const core::TablePayload>(b.payload, t);
        const auto& measured = payloads_.table_cache().projection(id, handle);
        const double h = static_cast<double>(measured.layout.total_height + 16.0f + 14.0f);
        if (!(b.layout.measured_height && *b.layout.measured_height == h)) {
          b.layout.measured_height = h;
          b.layout.estimated_height = h;
          b.layout.dirty = false;
        }
      }
    }
    // List record and marker.
    if (p < structure_.lists().entries.size()) {
      b.list = structure_.lists().entries[p];
      b.has_hidden_descendants = structure_.visible().next_visible(structure_.index(), p) > p + 1;
      b.folded = structure_.folded_blocks().contains(id);
      switch (b.kind.variant()) {
        case V::Heading: b.marker = {5, static_cast<std::uint8_t>(b.folded), 0}; break;
        case V::Callout: b.marker = {4, static_cast<std::uint8_t>(b.kind.callout_variant()), 0}; break;
        case V::Todo: b.marker = {3, static_cast<std::uint8_t>(b.kind.checked()), 0}; break;
        case V::BulletedList: b.marker = {1, 0, b.list.depth_copy()}; break;
        case V::NumberedList: b.marker = {2, 0, b.list.ordinal().value_or(1)}; break;
        case V::Toggle: b.marker = {6, static_cast<std::uint8_t>(b.folded), 0}; break;
        default: break;
      }
    }
    // Table-cell focus and the table shown.
    if (selection_.table_cell_focus() && selection_.table_cell_focus()->block_id == id) {
      b.focused_cell = std::pair{selection_.table_cell_focus()->row, selection_.table_cell_focus()->column};
      b.focused_cell_offset = selection_.table_cell_focus()->caret_offset;
      b.table_focus = true;
      b.table_focus_bit = selection_.table_cell_focus()->flags & 1;
    }
    if (tr_it != data_.table_runtimes().end()) {
      b.payload_source = TableSource::Runtime;
      b.table = tr_it->second->payload;
    } else if (b.payload) {
      if (const auto* t = b.payload->payload.get_if<core::TablePayload>()) {
        b.payload_source = TableSource::Record;
        b.table = std::shared_ptr<const core::TablePayload>(b.payload, t);
      }
    }
    if (b.table && composed && selection_.composition() && selection_.table_cell_focus() &&
        selection_.composition()->block_id == id && selection_.table_cell_focus()->block_id == id) {
      auto priv = std::make_shared<core::TablePayload>(*b.table);
      if (selection_.table_cell_focus()->row < priv->rows.size() &&
          selection_.table_cell_focus()->column < priv->rows[selection_.table_cell_focus()->row].cells.size()) {
        priv->rows[selection_.table_cell_focus()->row].cells[selection_.table_cell_focus()->column].spans = {
            core::InlineSpan{*composed, {}}};
      }
      b.table = std::move(priv);
      b.payload_source = TableSource::Runtime;
    }
    if (b.table) {
      const TableProjection& p = payloads_.table_cache().projection(id, b.table);
      b.table_layout = p.layout;
      b.table_cells = p.cells;
    }
    if (table_trace && b.kind.is(V::Table)) {
      const std::uint64_t rows = b.table ? b.table->rows.size() : 0;
      const std::uint64_t cols = b.table && !b.table->rows.empty() ? b.table->rows[0].cells.size() : 0;
      const std::string cell = b.focused_cell ? fmt::format("Some(TableCellPosition {{ row: {}, col: {} }})",
                                                            b.focused_cell->first, b.focused_cell->second)
                                              : "None";
      const std::string off = b.focused_cell_offset ? fmt::format("Some({})", *b.focused_cell_offset) : "None";
      trace_line(fmt::format("[tovrel][table][runtime][projection.table] block={} visible_index={} rows={} cols={} "
                             "height={} focused={} focused_cell={} focused_cell_offset={} payload_loaded={}",
                             id, b.visible_index, rows, cols, effective_height(b.layout), focused_here, cell, off,
                             is_resident));
    }
    if (auto it = data_.table_values().find(id); it != data_.table_values().end()) b.table_value = it->second;
    if (auto it = data_.block_attrs().find(id); it != data_.block_attrs().end()) b.attrs = it->second;
    b.depth = structure_.index().depths[p];
    b.selected_block = selection_.selected_blocks().contains(id);
    b.in_block_selection = in_block_selection.contains(id);
    b.focused = focused_here;
    if (focused_here) b.caret_offset = selection_.editing_session()->caret();
    b.touched = session && !selection_.editing_session()->touched_blocks.empty() &&
                selection_.editing_session()->touched_blocks.contains(id);
    if (auto pos = caret_text_position(id)) b.caret_affinity = static_cast<std::uint8_t>(pos->affinity);
    if (b.touched) ++w.touched_count;
    w.blocks.push_back(std::move(b));
  }
  // 10-11. Totals and residency.
  w.height_above = start <= layout_.heights().len() ? *layout_.heights().prefix_height(start) : 0.0;
  w.bottom_padding = bottom_padding(layout_.scroll().viewport_height);
  const double below = layout_.pages().total() + w.bottom_padding - w.height_above - rw.local_total();
  w.height_below = below > 0.0 ? below : 0.0;
  if (window_start >= end0) {
    w.all_resident = true;
  } else if (!any_resident_map) {
    w.all_resident = false;
  } else {
    w.all_resident = std::all_of(w.blocks.begin(), w.blocks.end(), [](const ProjectedBlock& b) { return !b.placeholder; });
  }
  // 12. The inline-AI preview, when current and aimed inside the window.
  if (selection_.ai_preview() && ai_preview_is_current(*selection_.ai_preview())) {
    std::optional<BlockId> target;
    if (selection_.ai_preview()->target) {
      auto o = core::order_selection_endpoints(
          {selection_.ai_preview()->target->first, selection_.ai_preview()->target->second},
          structure_.index().positions);
      if (const auto* os = std::get_if<core::OrderedSelection>(&o)) target = os->start.block_id;
    } else if (selection_.ai_preview()->caret) {
      target = selection_.ai_preview()->caret->first;
    }
    if (target) {
      if (auto vp = structure_.visible().position_of(structure_.index(), *target); vp && *vp >= start && *vp < end) {
        w.inline_ai_preview = selection_.ai_preview();
      }
    }
  }
  w.mode = (layout_.scroll().mode & 1) ? 0 : 5;
  w.block_count = n_w;
  w.height_change = layout_.scroll().height_change;
  w.document_id = data_.document_id();
  w.generation = payloads_.projection_generation();
  w.visible_count = n;
  return w;
}

}  // namespace tovrel::runtime
