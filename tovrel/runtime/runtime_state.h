// tovrel/runtime/runtime_state.h — the smaller records the runtime's parts hold.
//
// Viewport, height bookkeeping, focus and editing state, composition and the
// inline-AI preview. Plain data: the operations that change them are methods
// of the part that holds them (LayoutState, SelectionState) or of the
// DocumentRuntime coordinating the parts.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tovrel/core/edit_transaction.h"
#include "tovrel/core/inline_span.h"
#include "tovrel/core/surface_id.h"
#include "tovrel/runtime/height_index.h"

namespace tovrel::runtime {

struct ScrollState {
  double global_y = 0.0;
  double viewport_height = 0.0;
  double model_total_height = 0.0;
  double previous_total_height = 0.0;
  std::uint8_t mode = 2;           // 2: positioned by an explicit request
  std::uint8_t height_change = 0;  // 3: the total height changed
  double momentum_y = 0.0;         // pending scroll velocity, reset by an explicit position
  double pending_delta_y = 0.0;    // pending scroll delta, reset likewise
  std::optional<core::ScrollAnchor> anchor;
  std::uint8_t overscan_mode = 0;  // 0: a viewport of overscan, 1: half of it
};

enum class HeightFlushPriority : std::uint8_t { Normal, DeferRemote, DeferUntilIdle };
std::string_view height_flush_priority_name(HeightFlushPriority p);

struct PendingHeight {
  std::uint64_t content_version = 0;
  double height = 0.0;
  bool exact = false;
};

// The IME composition on the focused surface: `preedit` replaces `range`.
struct CompositionState {
  BlockId block_id = 0;
  std::string preedit;
  std::uint64_t range_start = 0;
  std::uint64_t range_end = 0;
};

struct TableCellFocus {
  BlockId block_id = 0;
  std::uint64_t row = 0;
  std::uint64_t column = 0;
  std::uint64_t caret_offset = 0;
  std::uint64_t caret_slots[2] = {0, 0};
  std::uint8_t flags = 0;
  friend bool operator==(const TableCellFocus&, const TableCellFocus&) = default;
};

// The caret's cached placement; affinity 2 means nothing is cached.
struct CachedCaret {
  BlockId block_id = 0;
  std::uint64_t offset = 0;
  std::uint64_t content_version = 0;
  std::uint8_t affinity = 2;
};

// The live editing session on the focused block.
struct EditingSession {
  std::optional<core::SurfaceId> surface;
  // The caret range (start ≤ end) and which end holds the caret.
  std::uint64_t range_start = 0;
  std::uint64_t range_end = 0;
  bool backward = false;
  // The caret double buffer: the current offset is slot (selector ^ 1).
  std::uint64_t caret_slots[2] = {0, 0};
  std::uint8_t caret_selector = 1;
  std::set<BlockId> touched_blocks;
  std::uint64_t target_generation = 0;
  std::uint64_t selection_generation = 0;
  std::uint64_t composition_generation = 0;
  std::uint64_t caret() const { return caret_slots[caret_selector ^ 1]; }
  void set_caret(std::uint64_t offset) {
    caret_selector ^= 1;
    caret_slots[caret_selector ^ 1] = offset;
  }
};

struct TypingMarks {
  std::optional<core::SurfaceId> surface;
  std::vector<core::InlineMark> marks;
  std::uint64_t offset = 0;
};

enum class SelectionKind : std::uint8_t { Caret, Range, Blocks };

// A pending inline-AI result and the document state it was computed from.
struct InlineAiPreview {
  std::vector<std::pair<BlockId, std::uint64_t>> sources;  // (block, content version)
  bool captured_selection = false;
  std::optional<core::DocumentSelection> selection;        // when captured
  SelectionKind selection_kind = SelectionKind::Caret;
  std::optional<std::pair<BlockId, std::uint64_t>> caret;  // when no selection was captured
  std::optional<std::pair<core::TextPosition, core::TextPosition>> target;  // the range it replaces
  std::string text;
  std::string mode;
  // Streaming while the answer grows, Complete once it has finished, Failed
  // with the failure's message; only a Complete preview can be applied.
  enum class State : std::uint8_t { Streaming, Complete, Failed };
  State state = State::Streaming;
  std::string failure_message;  // when Failed
};

}  // namespace tovrel::runtime
