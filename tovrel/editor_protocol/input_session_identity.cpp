#include "tovrel/editor_protocol/input_session_identity.h"

#include "platform/base/debug_format.h"

namespace tovrel::editor_protocol {

namespace {

namespace ist = input_session_target;
using platform::base::DebugStruct;
using platform::base::DebugTuple;

std::optional<core::SurfaceId> surface_of(const ist::BlockText& t) { return core::SurfaceId::block(t.block_id); }
std::optional<core::SurfaceId> surface_of(const ist::TableCell& t) {
  return core::SurfaceId::table_cell(t.block_id, t.row, t.col);
}
std::optional<core::SurfaceId> surface_of(const ist::ImageCaption& t) {
  return core::SurfaceId::image_caption(t.block_id);
}
std::optional<core::SurfaceId> surface_of(const ist::CollectionTitle& t) {
  return core::SurfaceId::collection_title(t.block_id);
}
std::optional<core::SurfaceId> surface_of(const ist::ComplexBlock&) { return std::nullopt; }
std::optional<core::SurfaceId> surface_of(const ist::BlockChrome&) { return std::nullopt; }

void debug_target(std::string& out, const ist::BlockText& t, bool pretty, int indent) {
  DebugTuple(out, "BlockText", pretty, indent).field(t.block_id).finish();
}
void debug_target(std::string& out, const ist::TableCell& t, bool pretty, int indent) {
  DebugStruct(out, "TableCell", pretty, indent)
      .field("block_id", t.block_id)
      .field("row", t.row)
      .field("col", t.col)
      .finish();
}
void debug_target(std::string& out, const ist::ImageCaption& t, bool pretty, int indent) {
  DebugTuple(out, "ImageCaption", pretty, indent).field(t.block_id).finish();
}
void debug_target(std::string& out, const ist::CollectionTitle& t, bool pretty, int indent) {
  DebugTuple(out, "CollectionTitle", pretty, indent).field(t.block_id).finish();
}
void debug_target(std::string& out, const ist::ComplexBlock& t, bool pretty, int indent) {
  DebugTuple(out, "ComplexBlock", pretty, indent).field(t.block_id).finish();
}
void debug_target(std::string& out, const ist::BlockChrome& t, bool pretty, int indent) {
  DebugTuple(out, "BlockChrome", pretty, indent).field(t.block_id).finish();
}

}  // namespace

std::optional<core::SurfaceId> text_surface(const InputSessionTarget& target) {
  return std::visit([](const auto& t) { return surface_of(t); }, target);
}

void input_session_target::debug_fmt(std::string& out, const InputSessionTarget& v, bool pretty, int indent) {
  std::visit([&](const auto& t) { debug_target(out, t, pretty, indent); }, v);
}

void debug_fmt(std::string& out, const InputSessionIdentity& v, bool pretty, int indent) {
  DebugStruct(out, "InputSessionIdentity", pretty, indent)
      .field("session_id", v.session_id)
      .field("target_generation", v.target_generation)
      .field("selection_generation", v.selection_generation)
      .field("composition_generation", v.composition_generation)
      .field("target", v.target)
      .field("content_version", v.content_version)
      .finish();
}

}  // namespace tovrel::editor_protocol
