// tovrel/core/comment_edit_operation.h — the comment family of edit operations.
//
//   {"Comment":{"SetResolved":{"thread_id":12,"before":false,"after":true}}}
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tovrel/core/inline_span.h"
#include "tovrel/core/surface_id.h"
#include "tovrel/core/text_range.h"

namespace tovrel::core {

struct CommentAnchor {
  SurfaceId surface_id;
  Range range;
  std::string quoted_text;
  friend bool operator==(const CommentAnchor&, const CommentAnchor&) = default;
};

struct CommentMessageSnapshot {
  std::uint64_t comment_id = 0;
  std::uint64_t author_id = 0;
  RichTextContent body;
  std::uint64_t created_at_ms = 0;
  std::optional<std::uint64_t> edited_at_ms;
  friend bool operator==(const CommentMessageSnapshot&, const CommentMessageSnapshot&) = default;
};

struct CommentThreadSnapshot {
  std::uint64_t thread_id = 0;
  CommentAnchor anchor;
  bool resolved = false;
  std::vector<CommentMessageSnapshot> messages;
  friend bool operator==(const CommentThreadSnapshot&, const CommentThreadSnapshot&) = default;
};

namespace comment_op {

struct CreateThread {
  CommentThreadSnapshot thread;
  friend bool operator==(const CreateThread&, const CreateThread&) = default;
};
struct DeleteThread {
  CommentThreadSnapshot thread;
  friend bool operator==(const DeleteThread&, const DeleteThread&) = default;
};
struct AddMessage {
  std::uint64_t thread_id = 0, index = 0;
  CommentMessageSnapshot message;
  friend bool operator==(const AddMessage&, const AddMessage&) = default;
};
struct DeleteMessage {
  std::uint64_t thread_id = 0, index = 0;
  CommentMessageSnapshot message;
  friend bool operator==(const DeleteMessage&, const DeleteMessage&) = default;
};
struct UpdateMessage {
  std::uint64_t thread_id = 0;
  CommentMessageSnapshot before, after;
  friend bool operator==(const UpdateMessage&, const UpdateMessage&) = default;
};
struct SetResolved {
  std::uint64_t thread_id = 0;
  bool before = false, after = false;
  friend bool operator==(const SetResolved&, const SetResolved&) = default;
};
struct MoveAnchor {
  std::uint64_t thread_id = 0;
  CommentAnchor before, after;
  friend bool operator==(const MoveAnchor&, const MoveAnchor&) = default;
};

}  // namespace comment_op

struct CommentEditOperation {
  using CreateThread = comment_op::CreateThread;
  using DeleteThread = comment_op::DeleteThread;
  using AddMessage = comment_op::AddMessage;
  using DeleteMessage = comment_op::DeleteMessage;
  using UpdateMessage = comment_op::UpdateMessage;
  using SetResolved = comment_op::SetResolved;
  using MoveAnchor = comment_op::MoveAnchor;
  std::variant<CreateThread, DeleteThread, AddMessage, DeleteMessage, UpdateMessage, SetResolved, MoveAnchor> value;
  friend bool operator==(const CommentEditOperation&, const CommentEditOperation&) = default;
};

}  // namespace tovrel::core
