// Read-only questions about focus, the editing session, the caret and the
// block structure, asked on every frame or keystroke.
#include "tovrel/core/block_schema_registry.h"
#include "tovrel/runtime/document_runtime.h"

namespace tovrel::runtime {

using core::RichBlockKind;
using core::SurfaceId;
using V = RichBlockKind::Variant;

bool DocumentRuntime::focus_is_current() const {
  if (!selection_.editing_session() || !selection_.focused_block() || payloads_.residency().resident.empty())
    return false;
  const ResidentPayload* r = resident(*selection_.focused_block());
  return r != nullptr && r->content_version == selection_.focused_content_version();
}

std::optional<std::string> DocumentRuntime::surface_text_for_block(BlockId id) const {
  if (!focus_is_current() || !selection_.editing_session()->surface) return std::nullopt;
  const SurfaceId& s = *selection_.editing_session()->surface;
  if (s.kind == SurfaceId::Kind::Ephemeral || s.block_id != id) return std::nullopt;
  const ResidentPayload* r = resident(id);
  if (r == nullptr) return std::nullopt;
  switch (s.kind) {
    case SurfaceId::Kind::Block:
      if (auto it = data_.text_models().find(id); it != data_.text_models().end()) return it->second.text;
      return r->payload.plain_text();
    case SurfaceId::Kind::TableCell: {
      auto it = data_.table_runtimes().find(id);
      if (it == data_.table_runtimes().end()) return std::nullopt;
      return core::TablePayload::cell_plain_text(it->second->payload->rows, s.row, s.column);
    }
    case SurfaceId::Kind::ImageCaption:
      if (const auto* img = r->payload.get_if<core::ImagePayload>()) return core::rich_text_plain_text(img->caption);
      if (const auto* vid = r->payload.get_if<core::VideoPayload>()) return core::rich_text_plain_text(vid->caption);
      return std::nullopt;
    case SurfaceId::Kind::CollectionTitle:
      if (const auto* c = r->payload.get_if<core::CollectionPayload>()) return core::rich_text_plain_text(c->title);
      return std::nullopt;
    case SurfaceId::Kind::Ephemeral: break;
  }
  return std::nullopt;
}

std::optional<CompositionState> DocumentRuntime::composition_block() const {
  if (!focus_is_current() || !selection_.composition()) return std::nullopt;
  return selection_.composition();
}

std::optional<std::string> DocumentRuntime::composed_focus_text() const {
  if (!focus_is_current() || !selection_.composition()) return std::nullopt;
  auto text = surface_text_for_block(selection_.composition()->block_id);
  if (!text) return std::nullopt;
  const auto [s, e] =
      core::grapheme_snap_range(*text, selection_.composition()->range_start, selection_.composition()->range_end);
  std::string out;
  out.reserve(s + selection_.composition()->preedit.size() + (text->size() - e));
  out.append(*text, 0, s);
  out.append(selection_.composition()->preedit);
  out.append(*text, e);
  return out;
}

std::optional<core::TextPosition> DocumentRuntime::caret_text_position(BlockId id) const {
  if (!selection_.editing_session() || selection_.focused_block() != id || payloads_.residency().resident.empty())
    return std::nullopt;
  const ResidentPayload* r = resident(id);
  if (r == nullptr) return std::nullopt;
  const std::uint64_t offset = selection_.editing_session()->caret();
  core::TextAffinity affinity = core::TextAffinity::Downstream;
  if (selection_.cached_caret().affinity < 2 && selection_.cached_caret().block_id == id &&
      selection_.cached_caret().offset == offset && selection_.cached_caret().content_version == r->content_version) {
    affinity = static_cast<core::TextAffinity>(selection_.cached_caret().affinity);
  }
  return core::TextPosition{id, offset, affinity};
}

std::optional<SurfaceId> DocumentRuntime::editing_surface() const {
  if (!focus_is_current() || !selection_.editing_session()->surface) return std::nullopt;
  SurfaceId s = *selection_.editing_session()->surface;
  if (s.kind == SurfaceId::Kind::Ephemeral) return std::nullopt;
  s.block_id = *selection_.focused_block();
  return s;
}

bool DocumentRuntime::has_active_selection() const {
  if (!selection_.selected_blocks().empty()) return true;
  if (selection_.document_selection() &&
      (selection_.document_selection()->anchor.block_id != selection_.document_selection()->focus.block_id ||
       selection_.document_selection()->anchor.offset != selection_.document_selection()->focus.offset)) {
    return true;
  }
  if (selection_.focused_range() && selection_.focused_range()->first < selection_.focused_range()->second) return true;
  if (!selection_.focused_block()) return false;
  if (!focus_is_current()) return false;
  return selection_.editing_session()->range_start < selection_.editing_session()->range_end;
}

bool DocumentRuntime::block_has_no_children(BlockId id) const {
  auto p = structure_.index().position_of(id);
  if (!p) return false;
  if (structure_.visible().count() < 2) return true;
  return *p + 1 >= structure_.index().len() || structure_.index().depths[*p + 1] <= structure_.index().depths[*p];
}

bool DocumentRuntime::focus_targets_text() const {
  if (!selection_.focused_block()) return false;
  if (selection_.editing_session() && selection_.editing_session()->surface &&
      selection_.editing_session()->surface->kind == SurfaceId::Kind::TableCell) {
    return true;
  }
  return !block_descriptor(*selection_.focused_block()).is(V::Table);
}

bool DocumentRuntime::focus_in_text_block() const {
  if (selection_.editing_session() && selection_.editing_session()->surface &&
      selection_.editing_session()->surface->kind == SurfaceId::Kind::TableCell) {
    return true;
  }
  if (!selection_.focused_block()) return false;
  return core::BlockSchemaRegistry::descriptor(block_descriptor(*selection_.focused_block())).accepts_text_input();
}

bool DocumentRuntime::can_transform_block(BlockId id, const RichBlockKind& target) const {
  const ResidentPayload* r = resident(id);
  if (r == nullptr || r->kind == target || r->kind.is(V::Table)) return false;
  if (target.is(V::Table)) return r->kind.is(V::Paragraph) && r->payload.get_if<core::RichTextBody>() != nullptr;
  if (!core::is_transform_target_kind(target)) return false;
  switch (r->payload.variant()) {
    case core::BlockPayload::Variant::RichText:
    case core::BlockPayload::Variant::Code:
    case core::BlockPayload::Variant::Table:
    case core::BlockPayload::Variant::Html: return true;
    case core::BlockPayload::Variant::Empty: return r->kind.is(V::Divider) || r->kind.is(V::Separator);
    default: return false;
  }
}

std::optional<std::vector<core::InlineMark>> DocumentRuntime::pending_typing_marks(const SurfaceId& surface,
                                                                                   std::uint64_t offset) const {
  if (!selection_.typing_marks() || !selection_.typing_marks()->surface || selection_.typing_marks()->offset != offset)
    return std::nullopt;
  const SurfaceId& a = *selection_.typing_marks()->surface;
  if (a.kind != surface.kind) return std::nullopt;
  const bool same = a.kind == SurfaceId::Kind::TableCell
                        ? a.block_id == surface.block_id && a.row == surface.row && a.column == surface.column
                    : a.kind == SurfaceId::Kind::Ephemeral ? a.block_id == surface.block_id && a.row == surface.row
                                                           : a.block_id == surface.block_id;
  if (!same) return std::nullopt;
  return selection_.typing_marks()->marks;
}

}  // namespace tovrel::runtime
