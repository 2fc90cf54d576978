// tovrel/runtime/live_text.h — typing into the live text, and the edits it journals.
//
// The typing path writes into a block's live text (`TextModel`) first and only
// then tells the runtime what happened: a typed character, or an edit the
// platform already applied to live text and payload. Neither goes through
// `apply_transaction`: the runtime journals the change and marks the block's
// layout stale, nothing is rebuilt.
//
//   auto r = live_text_insert_byte(model, 3, 'x');   // → (3, 4); ranges after 3 shift by one
//   rt.commit_typed_character(std::move(t), surface, 3);
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "tovrel/core/block_records.h"
#include "tovrel/core/edit_transaction.h"
#include "tovrel/core/inline_span.h"
#include "tovrel/core/surface_id.h"
#include "tovrel/runtime/payload_install.h"

namespace tovrel::runtime {

// A refused single-byte insertion: the offset is past the end of the text or
// inside a character, or the byte is not a character of its own.
namespace live_text_error {
struct InvalidOffset {
  std::uint64_t offset = 0;
  friend bool operator==(const InvalidOffset&, const InvalidOffset&) = default;
};
struct NotSingleByte {
  std::uint8_t byte = 0;
  friend bool operator==(const NotSingleByte&, const NotSingleByte&) = default;
};
}  // namespace live_text_error
using LiveTextError = std::variant<live_text_error::InvalidOffset, live_text_error::NotSingleByte>;
// "invalid text offset 7" / "byte 0xC3 is not a single-byte character"
std::string display(const LiveTextError& e);

// Inserts one ASCII byte at `offset`: ranges starting at or after it move right,
// ranges running across it grow, ranges ending at or before it stay. Answers
// the inserted range; a refusal changes nothing.
[[nodiscard]] std::expected<std::pair<std::uint64_t, std::uint64_t>, LiveTextError> live_text_insert_byte(
    TextModel& model, std::uint64_t offset, char byte);

// The model's rich spans over [start, end): a rich model's text with its mark
// ranges, a plain model's text unmarked; normalised.
std::vector<core::InlineSpan> live_text_spans_in_range(const TextModel& model, std::uint64_t start, std::uint64_t end);

// An edit the platform text path already wrote into live text and payload.
struct PreAppliedTextEdit {
  std::optional<core::ScrollAnchor> before_anchor;
  std::optional<core::ScrollAnchor> after_anchor;
  core::SurfaceId surface;
  std::vector<core::InlineSpan> before_text;
  std::optional<std::vector<core::InlineSpan>> after_text;
  core::BlockPayload before_payload;
  core::RichBlockKind before_kind;
  std::uint64_t before_content_version = 0;
  core::BlockPayload after_payload;
  core::RichBlockKind after_kind;
  std::string inserted_text;
  std::optional<core::DocumentSelection> before_selection;
  std::optional<core::DocumentSelection> after_selection;
  std::uint64_t transaction_id = 0;
  std::uint64_t range_start = 0;
  std::uint64_t range_end = 0;
  std::uint64_t base_layout_version = 0;
  core::TransactionKind kind = core::TransactionKind::Typing;
  core::TransactionOrigin origin = core::TransactionOrigin::User;
};

// The forward and inverse operation of a pre-applied edit: the replaced range
// when the live text matches the splice, else the whole text; a payload
// replacement when the kind changed or both payloads are HTML.
std::pair<core::EditOperation, core::EditOperation> pre_applied_text_operations(const PreAppliedTextEdit& edit);

}  // namespace tovrel::runtime
