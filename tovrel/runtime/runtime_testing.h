// tovrel/runtime/runtime_testing.h — small documents for the runtime's tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tovrel/runtime/document_runtime.h"
#include "tovrel/runtime/runtime_parts.h"

namespace tovrel::runtime::test_fixtures {

using core::RichBlockKind;

inline core::BlockIndexRecord rec(BlockId id, RichBlockKind kind, double h = 40.0, std::uint16_t depth = 0) {
  core::BlockIndexRecord r;
  r.id = id;
  r.depth = depth;
  r.kind_tag = core::rich_block_kind_u16_tag(kind);
  r.layout_meta = {id, h, std::nullopt, 0, 0, true};
  return r;
}
inline core::BlockPayloadRecord payload(BlockId id, RichBlockKind kind, core::BlockPayload p,
                                        std::uint64_t version = 1) {
  return {id, version, std::move(kind), std::move(p)};
}
inline core::BlockPayload rich(std::string t) { return core::BlockPayload::rich_text({{std::move(t), {}}}); }

inline DocumentRuntime build(std::vector<core::BlockIndexRecord> records, std::vector<core::BlockPayloadRecord> window,
                             double viewport = 720.0, std::uint64_t limit = 1000) {
  auto rt = DocumentRuntime::from_index(7, std::move(records), std::move(window), 3, viewport, limit,
                                        PagePolicy::stored_document());
  EXPECT_TRUE(rt) << display(rt.error());
  return std::move(*rt);
}

// ---- setting up state (each through the owning part's named methods) ----

// Edits a copy of the editing session (a fresh one when there is none) and
// installs it.
template <class Edit>
void edit_session(DocumentRuntime& rt, Edit edit) {
  EditingSession s = rt.selection().editing_session().value_or(EditingSession{});
  edit(s);
  rt.selection().set_editing_session(std::move(s));
}
// A fresh editing session on block `id`'s text, focused on `content_version`.
inline void open_block_session(DocumentRuntime& rt, BlockId id, std::uint64_t content_version) {
  rt.selection().set_focused_block(id);
  rt.selection().set_focused_content_version(content_version);
  EditingSession s;
  s.surface = core::SurfaceId::block(id);
  rt.selection().set_editing_session(std::move(s));
}
// Edits a copy of the scroll state and installs it as it is (no clamping).
template <class Edit>
void edit_scroll(DocumentRuntime& rt, Edit edit) {
  ScrollState s = rt.layout().scroll();
  edit(s);
  rt.layout().set_scroll(s);
}
// The residency, for states only loading and eviction produce.
inline PayloadResidency& residency_of(DocumentRuntime& rt) { return RuntimeParts::payloads(rt).edit_residency(); }
// The structure index, for states no valid edit produces (a corrupt index).
inline StructureIndex& structure_index_of(DocumentRuntime& rt) { return RuntimeParts::structure(rt).edit_index(); }
inline DocumentData& data_of(DocumentRuntime& rt) { return RuntimeParts::data(rt); }
inline UndoHistory& undo_history_of(DocumentRuntime& rt) { return RuntimeParts::history(rt).edit_undo(); }
inline void set_payload_window(DocumentRuntime& rt, std::uint64_t start, std::uint64_t len) {
  RuntimeParts::payloads(rt).set_window(start, len);
}
// Moves the payload request generation on by `n`, as `n` requests would.
inline void advance_request_generation(DocumentRuntime& rt, std::uint64_t n) {
  for (std::uint64_t i = 0; i < n; ++i) RuntimeParts::payloads(rt).next_request_generation();
}

}  // namespace tovrel::runtime::test_fixtures
